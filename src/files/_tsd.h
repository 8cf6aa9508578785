// The program's own layered document format.
#pragma once

bool saveTsdFormat(const wchar_t* path);
