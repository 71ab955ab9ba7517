#include "gui/doubtful_test.h"

#include <QMessageBox>
#include <QString>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/window_state.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/special_heuristic_names.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"
#include "solver/root_filter.h"

std::string DoubtfulTestText(const TChessboard& position) {
    // The rules may change the heuristic state of what they look at; a
    // changed state word on the shown position gives wrong register keys.
    TChessboard copy = position;
    std::string text;
    SpecialHeuristicsToText(text, copy, 1);
    const bool doubtful =
        (copy.m_shPliesLeft & 1) ? TestSpecialHeuristicsCutOff<0>(&copy, nullptr) != 0 : copy.IsMateDoubtful();
    return text + " " + (doubtful ? "Doubtful" : "No");
}

void InitDoubtfulTestCommand(TMainWindow& window) {
    TMainWindow* target = &window;
    window.BindCommand(695, [target] {
        TChessProblem* problem = CurrentProblem();
        if (!problem) return;
        // The rules run mini-searches on the problem's search stacks, which a
        // running solve is using: a data race.
        if (IsProblemRunning(int(problem->m_nNumber), false)) return;
        const TChessboard* shown = ShownBoardOf(*problem);
        if (!shown || !shown->m_pContext) return;
        target->ShowMessageBox(QString::fromStdString(DoubtfulTestText(*shown)), QStringLiteral("IsMateDoubtful"),
                               QMessageBox::Information, QMessageBox::Ok);
    });
}
