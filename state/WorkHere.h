#pragma once
// Whether this program does the level library's heavy work itself: making
// sized levels and the editor's proof. The browser's page does not: its
// background jobs run in the level worker's own module (app/gen), and the
// build leaves the generator and the solver out of the page's module
// (BRELLOWS_WORK_IN_WORKER). There a platform without background jobs gets
// no level made and an undecided check.
#ifdef BRELLOWS_WORK_IN_WORKER
inline constexpr bool kWorkHere = false;
#else
inline constexpr bool kWorkHere = true;
#endif
