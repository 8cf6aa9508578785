// Layout values shared by the panels' drawing, window units before the window's scale.
#pragma once

constexpr float kPanelSideInset = 0;      // side inset of a panel's content background
constexpr float kPanelContentIndent = 10;  // controls from the content's edge
constexpr float kPanelBottomInset = 8;    // bottom inset of the content background
constexpr float kPanelListIndent = 10;    // lists and pictures from the content's edge
