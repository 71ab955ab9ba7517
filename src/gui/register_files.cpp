#include "gui/register_files.h"

void ReadTemporaryRegisterFile(TChessProblem&, const std::wstring&, bool) {}
