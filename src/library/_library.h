// Profile folder tree, first-run defaults and the resource scans.
#pragma once

void createTessaroDefaults();
void prepareGroupicons();
void prepareBrforms();
void prepareBfpacks();
void prepareTextures();
void prepareGradients();
void prepareBrprev();
