// Reading a temporary-register dump into a problem, and its report.
#pragma once

#include <string>

class TChessProblem;

void ReadTemporaryRegisterFile(TChessProblem& problem, const std::wstring& path, bool bQuiet);
