// Cautious forms of the deeper mate-threat predicates until they are built:
// with one ply left after the pass only a mate in one can count, which is
// answered exactly; deeper they answer "threat" so that no candidate is lost.
#include "board/chessboard.h"

namespace {

bool CautiousThreat(TChessboard& b) {
    if (b.m_nBlackChecker != kNoSquare) return false;
    if (b.m_shPliesLeft <= 2) return b.DoesWhiteThreatenMateInOne();
    return true;
}

} // namespace

bool TChessboard::DoesWhiteThreatenMateByChecks() { return CautiousThreat(*this); }
bool TChessboard::DoesWhiteThreatenMateInThreeByChecks() { return CautiousThreat(*this); }
bool TChessboard::DoesWhiteThreatenMateInThree() { return CautiousThreat(*this); }
bool TChessboard::DoesWhiteThreatenMate() { return CautiousThreat(*this); }
bool TChessboard::DoesWhiteThreatenMateInFive() { return CautiousThreat(*this); }
