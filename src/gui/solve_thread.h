// The main solving thread of a problem and what it reports to the window.
#pragma once

// Works on g_pStartingProblem.
void SolveThreadProc();
