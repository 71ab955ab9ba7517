// The message box that lists the main settings of the running analysis of
// the current problem.
#pragma once

#include <string>

class TChessProblem;

// The settings text of the problem's running solve (English only).
std::string BuildAnalysisSettingsText(const TChessProblem& problem);
// Shows it for the current problem while that problem is being solved.
void ShowAnalysisSettings();
