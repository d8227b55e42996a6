#pragma once

// What assistive technology and UI automation see of the window's own
// control classes, beyond what Qt's accessibility gives a plain widget:
//   - TMonitorForm is a top-level window (not an anonymous filler), named by
//     its title;
//   - a TShape lamp is a graphic named by its hint, lit or not as its
//     description;
//   - a TCountPanel is a label with a fixed name whose count is its text
//     (Qt would give a named label no readable text at all);
//   - a TPanel is a pane and a TBevel an unnamed separator (Qt makes every
//     plain frame a "frame", the role of a top-level window).

namespace tarvik {

// Installs the accessibility factory of these classes (once per process).
void InstallWindowAccessibility();

}  // namespace tarvik
