// The one-move searches of the data generation.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/precalc_mate_search.h"
#include "support/test_position.h"

using namespace testing_support;

// The data know no castling rights: Black's castling is no defence, even
// where the rook and king stand on their home squares.
TEST(PrecalcMateSearch, BlackCastlingIsNoDefence) {
    TGlobalRegister r(PositionTypeCodeOfString("Qr"));
    ASSERT_FALSE(r.m_bBitData);
    ASSERT_TRUE(r.AllocateData());
    TestPosition p("4k2r/8/8/8/8/8/1Q6/K7", 4);
    // Every reply but castling is marked as lost in one move.
    TChessMove moves[kMaxMoves];
    unsigned count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackPiece(p->m_aSquares[s])) count += p->GenerateBlackPieceMoves(s, moves + count);
    bool castlingListed = false;
    for (unsigned i = 0; i < count; ++i) {
        if (moves[i].m_nFrom == Sq("e8") && moves[i].m_nTo == Sq("g8")) {
            castlingListed = true;
            continue;
        }
        TChessboard* child = &p.m_pContext->m_aBoardStack[p->m_shPliesLeft];
        *child = *p;
        child->m_pParent = &*p;
        TChessMove move = moves[i];
        if (child->MakeBlackMoveForPrecalc(move) != 1) continue;
        r.SetMateByIndex(r.PositionToIndexTriangle(*child), 1);
    }
    ASSERT_TRUE(castlingListed) << "the generator offers castling here";
    const auto search = FindMateByGlobalRegister<EPrecalcSide::Black, EIndexScheme::Triangle, EDataStorage::Plain>;
    EXPECT_TRUE(search(*p, r, 4, r.PositionToIndexTriangle(*p)));
}
