// The square windows and planes the inspection cuts around a candidate. Each
// has a stride equal to its side and the candidate at its centre.
#pragma once

namespace tarvik {

// The CAD, image and scratch windows, at the images' own scale.
inline constexpr int kWindowSide = 120;
inline constexpr int kWindowBytes = kWindowSide * kWindowSide;
inline constexpr int kWindowCentre = kWindowSide / 2;  // 60

// The planes at twice the scale of the windows, and the work planes.
inline constexpr int kPlaneSide = 2 * kWindowSide;  // 240
inline constexpr int kPlaneBytes = kPlaneSide * kPlaneSide;
inline constexpr int kPlaneCentre = kPlaneSide / 2;  // 120

// The arc check's wider look at the images' own scale.
inline constexpr int kWideWindowSide = 228;
inline constexpr int kWideWindowCentre = kWideWindowSide / 2;  // 114

// The arc check's CAD cut around the circle it found.
inline constexpr int kArcPlaneSide = 401;
inline constexpr int kArcPlaneBytes = kArcPlaneSide * kArcPlaneSide;
inline constexpr int kArcPlaneCentre = kArcPlaneSide / 2;  // 200

}  // namespace tarvik
