// The process's visual-styles switch, which the themed controls read and uxtheme reports
// and sets. It starts from the "theme" platform setting (on unless it says off); a change
// sends WM_THEMECHANGED to every top-level window of the process and to all their
// descendants, and repaints them, so each control takes its new look at once.
#pragma once

namespace platform {

// Whether the controls draw their themed look.
bool ThemeActive();
// Switches the look; nothing happens when it is already so.
void SetThemeActive(bool on);
// Reads the "theme" setting of platform.conf again and applies it, for a setting that
// was rewritten while the program runs.
void ApplyThemeSetting();

}  // namespace platform
