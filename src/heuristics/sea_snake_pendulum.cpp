// The pendulum search of the sea-snake analysis: the one black piece that
// can only swing between two squares while every other black piece is
// frozen or harmless, and the tests it builds on.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Attacker lists pack a square into the low six bits and flags above them. An entry 0x5C has the
// pinned bit 0x40 set and stands for square 28, so entries must be masked before they index the
// board.
constexpr uint8_t kEntrySquare = 0x3F;
constexpr uint8_t kEntryPinned = 0x40;

// A full list drops further squares silently, so a caller cannot tell a dropped square from one
// already present. The cap is 23 entries here and 64 for the larger list, which is enough for
// every square of the board.
void AddOnce(TSquareList& list, uint8_t square) {
    if (!list.Contains(square) && list.m_nCount < 23) list.Insert(square);
}

void AddOnce(TSquareList64& list, uint8_t square) {
    if (!list.Contains(square) && list.m_nCount < 64) list.Insert(square);
}

// Closes the gap by shifting the later entries down, so their order is kept. An absent square
// changes nothing.
void RemoveSquare(TSquareList& list, uint8_t square) {
    for (int i = 0; i < list.m_nCount; ++i)
        if (list.m_aSquares[i] == square) {
            for (int j = i + 1; j < list.m_nCount; ++j) list.m_aSquares[j - 1] = list.m_aSquares[j];
            --list.m_nCount;
            return;
        }
}

// Black is to move: a quick mate when it is White's turn again is asked
// after a black pass.
bool HasQuickWhiteMate(TChessboard& b) { return trial_moves::IsQuickMateForWhite(b); }

} // namespace

// True if the given white piece pins the black one to its king in a way that takes moves from it.
// A black piece able to slide along the same line is not counted, and pawns get a finer test.
bool TChessboard::IsPinnedToBlackKingBy(const TChessboard& b, int8_t file, int8_t rank, int8_t pinnerFile,
                                        int8_t pinnerRank) {
    const uint8_t square = SquareOf(file, rank), pinner = SquareOf(pinnerFile, pinnerRank);
    if (!AreAligned(square, pinner) || square == pinner || !b.IsLineBetweenEmpty(square, pinner)) return false;
    const int df = Sign(file - pinnerFile), dr = Sign(rank - pinnerRank);
    const bool diagonal = df != 0 && dr != 0;
    const uint8_t pinnerCode = b.m_aSquares[pinner];
    if (diagonal ? !IsWhiteDiagonalSlider(pinnerCode) : !IsWhiteStraightSlider(pinnerCode)) return false;
    // The ray continues from the pinner through the piece, so the next piece behind it must be the
    // black king.
    const uint8_t beyond = b.FirstPieceOnRay(file, rank, int8_t(df), int8_t(dr));
    if (beyond == kNoSquare || b.m_aSquares[beyond] != BK) return false;
    const uint8_t code = b.m_aSquares[square];
    if (diagonal ? IsBlackDiagonalSlider(code) : IsBlackStraightSlider(code)) return false;
    if (IsBlackPawnKind(code)) {
        // A black pawn moves down the board, so its front square and its capture squares lie on
        // rank - 1. From rank 0 it counts as blocked and unable to take.
        const bool blocked = rank == 0 || b.m_aSquares[SquareOf(file, rank - 1)] != 0;
        bool canTake = false;
        for (int f = file - 1; f <= file + 1; f += 2)
            if (rank > 0 && f >= 0 && f < 8 && IsWhitePiece(b.m_aSquares[SquareOf(f, rank - 1)])) canTake = true;
        if (diagonal) {
            // On a diagonal one rank above the pinner the pawn stands right beside it and can take
            // it, as a pawn on d5 can take a bishop on e4. The pin does not hold it then.
            if (rank == pinnerRank + 1) return false;
            // A pawn that can neither advance nor take has no move for the pin to forbid.
            if (blocked && !canTake) return false;
        } else if (dr == 0) {
            if (blocked && !canTake) return false;
        } else {
            // Along a file the pawn may still advance under the pin, so the pin costs it something
            // just when it has a capture to lose.
            return canTake;
        }
    }
    return true;
}

// Tells whether a white rook or bishop aiming at the target has no way to step off that line: both
// neighbouring squares across it must be closed. Other pieces answer false, and so does a rook
// that shares neither rank nor file with the target.
bool TChessboard::IsWhiteLinePieceWalledIn(const TChessboard& b, int8_t file, int8_t rank, int8_t targetFile,
                                           int8_t targetRank) {
    const uint8_t code = b.m_aSquares[SquareOf(file, rank)];
    int8_t sides[2][2];
    if (code == WR) {
        if (rank == targetRank) {
            sides[0][0] = file, sides[0][1] = int8_t(rank - 1), sides[1][0] = file, sides[1][1] = int8_t(rank + 1);
        } else if (file == targetFile) {
            sides[0][0] = int8_t(file - 1), sides[0][1] = rank, sides[1][0] = int8_t(file + 1), sides[1][1] = rank;
        } else {
            return false;
        }
    } else if (code == WB) {
        // The other diagonal through the bishop.
        const int df = Sign(targetFile - file), dr = Sign(targetRank - rank);
        // For a bishop on c1 (2, 0) aiming at e3 (4, 2), df and dr are both 1. The sides are (3,
        // -1), which is off the board and thus closed, and (1, 1), which is b2.
        sides[0][0] = int8_t(file + df), sides[0][1] = int8_t(rank - dr);
        sides[1][0] = int8_t(file - df), sides[1][1] = int8_t(rank + dr);
    } else {
        return false;
    }
    for (auto& side : sides) {
        if (!IsOnBoard(side[0], side[1])) continue;
        const uint8_t c = b.m_aSquares[SquareOf(side[0], side[1])];
        if (IsWhitePiece(c)) continue;
        // A black piece closes the square if Black protects it, unless this very rook or bishop
        // pins it to the king. An empty square or an unprotected black piece leaves the way open.
        if (IsBlackPiece(c) && b.IsSquareAttackedByBlack(side[0], side[1]) &&
            !IsPinnedToBlackKingBy(b, side[0], side[1], file, rank))
            continue;
        return false;
    }
    return true;
}

// Decides whether a black piece could stand on the square. Besides the answer it adds to guards
// the white pieces that forbid the square; nothing is added when the black defenders settle the
// matter first.
bool TChessboard::IsSquareSafeForBlackPiece(int8_t file, int8_t rank, TSquareList& keyWhite, TSquareList& guards,
                                            const TSquareList64& frozen) {
    uint8_t list[32];
    uint8_t n = ListBlackAttackersWithXRays(file, rank, list);
    int free = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = list[i] & kEntrySquare;
        if (!keyWhite.Contains(s) && !frozen.Contains(s)) ++free;
    }
    // The piece that is to go there is normally one of the attackers counted, so it takes a second
    // one, neither frozen nor in keyWhite, to protect the square.
    if (free > 1) return true;
    n = ListWhiteAttackersWithXRays(file, rank, list);
    bool guarded = false;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = list[i] & kEntrySquare;
        if (m_aSquares[s] == WK) continue;
        // A key white piece is taken to be tied to its task and does not guard the square, unless
        // it is walled in on its line. The loop does not stop at the first guard, so guards
        // receives all of them.
        if (!keyWhite.Contains(s) || IsWhiteLinePieceWalledIn(*this, int8_t(FileOf(s)), int8_t(RankOf(s)), file, rank)) {
            AddOnce(guards, s);
            guarded = true;
        }
    }
    return !guarded;
}

// Fills available with the bishop's own square first and then those it can go to. A third square
// makes the answer false and ends the search, so after false the list may be incomplete. It is
// also false, with nothing added, if White to move already has a quick mate.
bool TChessboard::ListBlackBishopSafeSquares(int8_t file, int8_t rank, TSquareList& available, TSquareList& keyWhite,
                                             TSquareList& guards, const TSquareList& mateSquares,
                                             const TSquareList64& frozen) {
    if (!m_pContext) return false;
    if (IsWhiteToMove() && HasQuickWhiteMate(*this)) return false;
    const uint8_t home = SquareOf(file, rank);
    AddOnce(available, home);
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t s = SquareOf(f, r);
                const uint8_t code = m_aSquares[s];
                if (IsBlackPiece(code)) break;
                // A mate square is not offered to the bishop, yet the ray goes on behind it unless
                // a white piece stands there.
                if (mateSquares.Contains(s)) {
                    if (IsWhitePiece(code)) break;
                    continue;
                }
                bool available_ = IsSquareSafeForBlackPiece(int8_t(f), int8_t(r), keyWhite, guards, frozen);
                // The bishop trial can add to keyWhite, which changes how later squares are
                // judged, so the order of directions and tests affects the result. Each trial runs
                // only if the tests before it left the square available.
                if (available_) available_ = !DoesBishopTrialAllowMate(home, s, keyWhite);
                if (available_) available_ = !DoesRookLineAllowMate(home, s);
                if (available_) {
                    AddOnce(available, s);
                    if (available.m_nCount > 2) return false;
                }
                if (IsWhitePiece(code)) break;
            }
        }
    return true;
}

// The black bishop tried on s for its safe squares; true when
// White is then counted as mating.
bool TChessboard::DoesBishopTrialAllowMate(uint8_t home, uint8_t s, TSquareList& keyWhite) {
    // The trial changes pieces, king squares, checkers and heuristic flags alike, so the whole
    // board is copied and put back at the end instead of being undone step by step.
    const TChessboard saved = *this;
    LiftPiece(home);
    if (m_aSquares[s]) LiftPiece(s);
    PutPiece(s, BB);
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    bool mating = false;
    // White's last move: the move into this position, or with White to move
    // (after a black pass) the move before it.
    const TChessboard* whiteMoved = IsWhiteToMove() ? (m_pParent ? m_pParent : nullptr) : this;
    const bool hasWhiteMove = whiteMoved && whiteMoved->m_pParent && !whiteMoved->m_move.IsNull();
    // If White's last move was made by the king and the trial leaves that king attacked, no mate
    // is looked for and the answer is false.
    const bool afterKingMove = hasWhiteMove && whiteMoved->m_move.m_nTo == WhiteKingSquare() &&
                               IsSquareAttackedByBlack(m_nWhiteKingFile, m_nWhiteKingRank);
    if (!afterKingMove) {
        if (KingDistance(WhiteKingSquare(), s) == 1) StepWhiteKingAwayFromSquare(f, r);
        if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
            for (uint8_t w : m_aWatchedFigures)
                if (w == home) {
                    // When the moved bishop is a watched figure, the flag is dropped for the trial
                    // and the state word computed again, so that word and flags agree.
                    m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
                    m_nHeuristicStateWord = ComputeHeuristicStateWord();
                    break;
                }
        }
        // With the bishop on s its own king stands attacked, so leaving home opened a line. That
        // counts as mating without a search.
        if (IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) {
            mating = true;
        } else {
            uint8_t attackers[32];
            const uint8_t n = ListBlackAttackers(m_nWhiteKingFile, m_nWhiteKingRank, attackers);
            // If the white king is attacked and cannot be stepped off its square, the checker is
            // recorded for the search: the attacker's square when there is one, 64 when there are
            // more.
            if (n > 0 && !StepWhiteKingOffSquare(m_nWhiteKingFile, m_nWhiteKingRank))
                m_nWhiteChecker = n == 1 ? uint8_t(attackers[0] & kEntrySquare) : 64;
            // Only a move the forcing-move search found names a key piece; a
            // quick mate leaves no move of its own.
            bool byMatingMove = false;
            if (IsWhiteToMove()) {
                mating = HasQuickWhiteMate(*this);
                if (!mating) mating = byMatingMove = FindSafeWhiteMoveForcingMate();
            } else if (m_nBlackChecker == kNoSquare && m_shPliesLeft > 0) {
                // White's mate can be asked for only when White is to move, so Black passes first.
                // The checker found above is written again after the pass so that the search there
                // knows of it. If Black is in check or no plies are left, mating stays false.
                TChessboard& pass = trial_moves::ChildSlot(*this);
                const uint8_t checker = m_nWhiteChecker;
                pass.MakeBlackNullMoveIfNotInCheck();
                pass.m_nWhiteChecker = checker;
                mating = HasQuickWhiteMate(pass);
                if (!mating) mating = byMatingMove = pass.FindSafeWhiteMoveForcingMate();
            }
            if (byMatingMove && m_pContext) {
                const TChessMove found = m_pContext->m_foundMateMove;
                // A mating move that lands on s just takes the bishop and says nothing about what
                // its departure gave up.
                if (found.m_nTo != s && !found.IsNull()) {
                    const TChessboard trial = *this;
                    *this = saved;
                    // The same question is asked on the original board with the bishop at home and
                    // then on s. A yes that turns into a no means the bishop had held the mating
                    // square from home, and the mating piece's start square becomes a key square.
                    // The trial board is set aside meanwhile and put back.
                    const bool fromHome = DoesPieceAttackSquare(found.m_nTo, home);
                    const uint8_t atS = m_aSquares[s];
                    m_aSquares[s] = BB;
                    m_aSquares[home] = 0;
                    const bool fromS = DoesPieceAttackSquare(found.m_nTo, s);
                    m_aSquares[home] = BB;
                    m_aSquares[s] = atS;
                    if (fromHome && !fromS) AddOnce(keyWhite, found.m_nFrom);
                    *this = trial;
                }
            }
        }
    }
    *this = saved;
    return mating;
}

// A white rook or queen behind a pawn
// below s that would take over the square.
bool TChessboard::DoesRookLineAllowMate(uint8_t home, uint8_t s) {
    // The pattern needs a white pawn directly below s and a rook or queen as the next piece under
    // it, hence at least two ranks below. With s on e5, the pawn stands on e4 and the rook may be
    // on e1.
    const int f = FileOf(s), r = RankOf(s);
    if (r < 2 || m_aSquares[SquareOf(f, r - 1)] != WP) return false;
    int below = r - 2;
    while (below >= 0 && m_aSquares[SquareOf(f, below)] == 0) --below;
    if (below < 0) return false;
    const uint8_t heavy = SquareOf(f, below);
    const uint8_t code = m_aSquares[heavy];
    if (code != WR && code != WQ) return false;
    const TChessboard saved = *this;
    // Sets up the end of the exchange in one go: the bishop and the pawn are gone and the heavy
    // piece stands on s. A piece already on s has to be lifted before the new one is put there.
    LiftPiece(heavy);
    LiftPiece(home);
    LiftPiece(SquareOf(f, r - 1));
    if (m_aSquares[s]) LiftPiece(s);
    PutPiece(s, code);
    bool mated = false;
    // The position is judged only if Black has no attack on the white king, the black king's own
    // aside, and White has none on the black king; otherwise the answer is false.
    if (!IsSquareAttackedByBlackExceptKing(m_nWhiteKingFile, m_nWhiteKingRank) &&
        !IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank)) {
        if (IsWhiteToMove()) {
            // The replies to be tested are Black's, so with White to move a null move hands over
            // the turn first.
            TChessboard& pass = trial_moves::ChildSlot(*this);
            mated = pass.MakeWhiteNullMove() && pass.AreAllBlackRepliesMatedQuickly();
        } else {
            mated = AreAllBlackRepliesMatedQuickly();
        }
    }
    *this = saved;
    return mated;
}

// Returns the square of a white pawn on the 7th rank next to the bishop that can promote, or 0.
// The 0 cannot be mistaken for a pawn, since those squares start at 48. The pawn stands on the
// other colour, which gives its promotion square the bishop's colour: with a pawn on e7 (52) and
// the bishop on e8 (60), the bishop itself stands on the promotion square and is not an obstacle.
uint8_t TChessboard::FindWhitePawnPromotingBesideBishop(uint8_t bishop) const {
    if (RankOf(bishop) < 6) return 0;
    for (int f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, 6);
        if (m_aSquares[s] != WP || SquareColour(s) == SquareColour(bishop) || KingDistance(s, bishop) > 1) continue;
        const uint8_t promotion = SquareOf(f, 7);
        if (m_aSquares[promotion] != 0 && promotion != bishop) continue;
        bool blocked = false;
        // Another black piece beside the promotion square, one the pawn could take instead, rules
        // this pawn out.
        for (int df = -1; df <= 1; df += 2)
            if (f + df >= 0 && f + df < 8 && IsBlackPiece(m_aSquares[SquareOf(f + df, 7)]) &&
                SquareOf(f + df, 7) != bishop)
                blocked = true;
        if (!blocked) return s;
    }
    return 0;
}

// Looks one step away and ignores whether that square is attacked. A white piece there counts as
// free, since it can be taken. Pawns and the king get no special handling.
bool TChessboard::HasBlackPieceFreeNeighbourSquare(uint8_t square) const {
    const uint8_t code = m_aSquares[square];
    const int f = FileOf(square), r = RankOf(square);
    auto free = [&](int nf, int nr) {
        return IsOnBoard(nf, nr) && !IsBlackPiece(m_aSquares[SquareOf(nf, nr)]);
    };
    if (code == BN) {
        for (auto& j : kKnightJumpsClockwise)
            if (free(f + j[0], r + j[1])) return true;
        return false;
    }
    // The code's bits choose the directions: 0x04 the diagonals and 0x08 the ranks and files, each
    // together with the black bit 0x80. A piece with both bits is tried in all eight.
    if ((code & 0x84) == 0x84 && code != BN)
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2)
                if (free(f + df, r + dr)) return true;
    if ((code & 0x88) == 0x88 && code != BN) {
        static const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (auto& st : steps)
            if (free(f + st[0], r + st[1])) return true;
    }
    return false;
}

// Tells whether Black would be stalemated if this piece were gone. The piece is taken off the
// board and put back on the same square, so nothing may return in between. With White to move the
// question needs a null move, and if White is in check the answer stays false.
bool TChessboard::IsBlackStalematedWithoutPiece(uint8_t square) {
    if (!m_pContext) return false;
    const uint8_t code = LiftPiece(square);
    bool stalemated = false;
    if (IsWhiteToMove()) {
        if (m_nWhiteChecker == kNoSquare) {
            TChessboard& pass = trial_moves::ChildSlot(*this);
            stalemated = pass.MakeWhiteNullMove() && pass.IsBlackStalemated();
        }
    } else {
        stalemated = IsBlackStalemated();
    }
    PutPiece(square, code);
    return stalemated;
}

// Adds to keyWhite the white pieces needed to keep squares around the black king covered, and
// returns false if for some square the choice stays open. The neighbour scan reads the board
// before the move, while the pin scan at the end reads the copy on which it was played.
bool TChessboard::CollectKeyWhitePiecesAroundBlackKing(TSquareList& keyWhite, const TChessMove& move) {
    if (!m_pContext) return false;
    TChessboard& copy = trial_moves::ChildSlot(*this);
    TChessMove played = move;
    copy.MakeWhiteMove(played);
    bool result = true;
    // The first pass finds keys that make other squares clear, and the second uses them. If a
    // square is covered by A and B, it stays undecided at first; once A is a key through another
    // square, B is the one fresh attacker and is added too. Two or more fresh attackers in the
    // second pass make the result false.
    for (int pass = 0; pass < 2; ++pass)
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
                if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                uint8_t list[32];
                const uint8_t n = ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), list);
                if (n == 1) {
                    AddOnce(keyWhite, uint8_t(list[0] & kEntrySquare));
                    continue;
                }
                uint8_t fresh[32];
                int count = 0;
                for (uint8_t i = 0; i < n; ++i) {
                    const uint8_t s = list[i] & kEntrySquare;
                    bool seen = keyWhite.Contains(s);
                    // A piece listed twice for a square must count once, or a sole fresh attacker
                    // would look like two.
                    for (int j = 0; j < count && !seen; ++j) seen = fresh[j] == s;
                    if (!seen) fresh[count++] = s;
                }
                if (count == 1) AddOnce(keyWhite, fresh[0]);
                else if (pass == 1) result = false;
            }
    if (copy.m_nBlackChecker != 64) {
        uint8_t list[32];
        const uint8_t n = copy.ListBlackAttackersWithXRays(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo)), list);
        for (uint8_t i = 0; i < n; ++i) {
            if (!(list[i] & kEntryPinned)) continue;
            const uint8_t s = list[i] & kEntrySquare;
            // The direction leads from the black king out through the pinned defender, so the next
            // piece behind it is the one that pins. It becomes a key piece, because moving it away
            // would free the defender to take on the move's target square.
            const int df = Sign(FileOf(s) - copy.m_nBlackKingFile), dr = Sign(RankOf(s) - copy.m_nBlackKingRank);
            if (!AreAligned(s, copy.BlackKingSquare())) continue;
            const uint8_t pinner = copy.FirstPieceOnRay(int8_t(FileOf(s)), int8_t(RankOf(s)), int8_t(df), int8_t(dr));
            if (pinner != kNoSquare) AddOnce(keyWhite, pinner);
        }
    }
    return result;
}

// Looks for the one black piece with exactly one other square to go to and writes both squares to
// out. The lists passed in are filled along the way, and pieces that fit neither role go to loose
// or end the search. With parameters given in the context the squares are not searched for anew;
// misfits are then collected in loose.
TSeaSnakeParameters& TChessboard::FindSeaSnakePendulum(TSeaSnakeParameters& out, uint8_t depth, TSquareList& keyWhite,
                                                        TSquareList64& frozen, TSquareList& guards,
                                                        TSquareList& mateSquares, TSquareList& loose,
                                                        TSquareList& pawnChain, TSquareList& pawnMates, int8_t& level,
                                                        uint8_t afterPass) {
    out = TSeaSnakeParameters::Fresh();
    if (!m_pContext) return out;
    // The scan expects White to move. With Black to move it runs on a child after a pass, and
    // afterPass = 1 keeps that call from passing again. If Black is in check or no plies are left,
    // out is returned in its fresh state.
    if (!IsWhiteToMove() && !afterPass) {
        if (m_nBlackChecker != kNoSquare || m_shPliesLeft == 0) return out;
        TChessboard& pass = trial_moves::ChildSlot(*this);
        pass.MakeBlackNullMoveIfNotInCheck();
        return pass.FindSeaSnakePendulum(out, depth, keyWhite, frozen, guards, mateSquares, loose, pawnChain,
                                         pawnMates, level, 1);
    }
    TSearchContext& c = *m_pContext;
    const bool given = c.m_bSeaSnakeParamsGiven != 0;
    if (given) out = c.m_seaSnakeParams;
    else if (HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank) && !IsBlackKingCagedByWhitePawns()) return out;
    auto invalid = [&]() -> TSeaSnakeParameters& {
        // Clearing this one square marks the failure; the other fields of out keep what they held.
        out.m_nPendulumSquare2 = kNoSquare;
        return out;
    };

    // All frozen officers must be known before the next loop, which passes them over and whose
    // safety tests do not count them as defenders.
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || code == BK || IsBlackPawnKind(code)) continue;
        if (IsBlackPieceFrozen(uint8_t(s), depth, keyWhite, mateSquares, pawnMates, level)) AddOnce(frozen, uint8_t(s));
    }

    TSquareList remembered{};
    bool found = false;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            if (!IsBlackPiece(code) || code == BK || frozen.Contains(uint8_t(s))) continue;
            // The first pass takes everything but bishops, the second bishops alone, so a bishop's
            // squares are judged after the other pieces have been dealt with.
            if ((pass == 1) != (code == BB)) continue;
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            TSquareList squares{};
            bool twoSquarePiece = false;
            if (IsBlackPawnKind(code)) {
                TSquareList known{};
                uint8_t target = kNoSquare;
                // A pawn whose captures can be traced as a chain needs no further test.
                if (TraceBlackPawnCaptureChain(f, r, known, pawnChain, target, -1, false)) continue;
                if (given) {
                    AddOnce(loose, uint8_t(s));
                    continue;
                }
                uint8_t defenders[32];
                const uint8_t nd = ListUnpinnedBlackAttackersExceptKing(f, r, defenders);
                bool outsideDefender = false;
                for (uint8_t i = 0; i < nd; ++i)
                    if (keyWhite.m_nCount == 0 || !keyWhite.Contains(defenders[i] & kEntrySquare)) outsideDefender = true;
                // A pawn that is already below the white king's rank, is more than one file away
                // from him or has an outside defender might run through. It must pass the
                // promotion tests below.
                if (r < m_nWhiteKingRank || std::abs(f - m_nWhiteKingFile) > 1 || outsideDefender) {
                    const uint8_t promotion = SquareOf(f, 0);
                    if (m_aSquares[promotion] != 0) return invalid();
                    bool occupied = false;
                    for (int rr = r - 1; rr >= 0; --rr) occupied |= m_aSquares[SquareOf(f, rr)] != 0;
                    if (occupied)
                        for (int rr = r - 1; rr >= 0; --rr) {
                            const uint8_t c2 = m_aSquares[SquareOf(f, rr)];
                            // On the way down other black pawns are tolerated, while another piece
                            // ends the search.
                            if (c2 != 0 && !IsBlackPawnKind(c2)) return invalid();
                        }
                    // The promotion square must be covered by White and not by Black. A pawn that
                    // passes is remembered and traced again once the pendulum square is known.
                    if (IsSquareAttackedByBlack(f, 0) || !IsSquareAttackedByWhite(f, 0)) return invalid();
                    AddOnce(remembered, uint8_t(s));
                }
                continue;
            }
            if (code == BB || code == BR) {
                if (code == BB) {
                    const bool listed =
                        ListBlackBishopSafeSquares(f, r, squares, keyWhite, guards, mateSquares, frozen);
                    if (!listed || squares.m_nCount > 2) {
                        if (given) {
                            AddOnce(loose, uint8_t(s));
                            continue;
                        }
                        // A bishop with too many squares gets one more chance: with a white pawn
                        // about to promote beside it, just the promotion square and squares on a
                        // diagonal with it are kept. If more than two remain, the count test
                        // further down rejects it.
                        const uint8_t pawn = FindWhitePawnPromotingBesideBishop(uint8_t(s));
                        if (pawn == 0) return invalid();
                        const uint8_t promotion = uint8_t(pawn + 8);
                        TSquareList kept{};
                        for (uint8_t i = 0; i < squares.m_nCount; ++i) {
                            const uint8_t q = squares.m_aSquares[i];
                            if (q == promotion || (AreOnDiagonal(q, promotion))) AddOnce(kept, q);
                        }
                        squares = kept;
                    }
                } else {
                    const int u = ScanBlackRookRegion(f, r, squares, keyWhite, guards, frozen);
                    // With u = 1 up to two squares are accepted, the rook's own included, and with
                    // u = 2 up to three.
                    if (u == 0 || squares.m_nCount > u + 1) {
                        if (given) {
                            AddOnce(loose, uint8_t(s));
                            continue;
                        }
                        return invalid();
                    }
                    twoSquarePiece = u == 2;
                }
                // When the piece seems to have no square but its own, the scan is repeated with
                // the white king treated as a key piece, so that he no longer guards squares. He
                // is added for this scan alone; the test that he was not listed before makes it
                // right to remove him afterwards.
                if (squares.m_nCount == 1 && KingDistance(s, WhiteKingSquare()) > 1 &&
                    !keyWhite.Contains(WhiteKingSquare())) {
                    keyWhite.Insert(WhiteKingSquare());
                    squares.Clear();
                    if (code == BB)
                        ListBlackBishopSafeSquares(f, r, squares, keyWhite, guards, mateSquares, frozen);
                    else
                        ScanBlackRookRegion(f, r, squares, keyWhite, guards, frozen);
                    RemoveSquare(keyWhite, WhiteKingSquare());
                }
                // The piece has a neighbouring square to step on but none it was allowed, so it
                // can move though it does not swing.
                if (squares.m_nCount == 1 && HasBlackPieceFreeNeighbourSquare(uint8_t(s))) AddOnce(loose, uint8_t(s));
            } else if (code == BQ) {
                AddOnce(squares, uint8_t(s));
                bool freeNeighbour = false;
                for (int df = -1; df <= 1 && !freeNeighbour; ++df)
                    for (int dr = -1; dr <= 1 && !freeNeighbour; ++dr) {
                        const int nf = f + df, nr = r + dr;
                        freeNeighbour = (df | dr) != 0 && IsOnBoard(nf, nr) && !IsBlackPiece(m_aSquares[SquareOf(nf, nr)]);
                    }
                // The blocking scan lists the squares the queen may still use
                // after its own square.
                TSquareList line{};
                const bool mobile = freeNeighbour && !IsBlackQueenBlocked(f, r, squares, line);
                if (mobile || squares.m_nCount >= 3) {
                    if (!given) return invalid();
                    AddOnce(loose, uint8_t(s));
                    continue;
                }
                if (squares.m_nCount == 1 && HasBlackPieceFreeNeighbourSquare(uint8_t(s))) AddOnce(loose, uint8_t(s));
            } else if (code == BN) {
                // A knight cannot be the pendulum. One jump to a square that no white pawn can
                // capture on ends the search, or makes the knight loose if parameters were given.
                for (auto& j : kKnightJumpsClockwise) {
                    const int nf = f + j[0], nr = r + j[1];
                    if (!IsOnBoard(nf, nr) || IsBlackPiece(m_aSquares[SquareOf(nf, nr)]) ||
                        CanWhitePawnCaptureOnSquare(int8_t(nf), int8_t(nr)))
                        continue;
                    if (!given) return invalid();
                    AddOnce(loose, uint8_t(s));
                    break;
                }
                if (!AreKnightSquaresHeldByBlack(f, r, 1)) AddOnce(loose, uint8_t(s));
                continue;
            } else {
                continue;
            }
            if (squares.m_nCount <= 1) continue;
            // A rook whose region walk returned 2 may have three squares and still qualify.
            if (squares.m_nCount > 2 && !twoSquarePiece) {
                if (!given) return invalid();
                AddOnce(loose, uint8_t(s));
                continue;
            }
            if (given) {
                if (s != out.m_nPendulumSquare2 && s != out.m_nPendulumSquare1) AddOnce(loose, uint8_t(s));
                continue;
            }
            // A second swinging piece breaks the pattern, which allows just one.
            if (found) return invalid();
            found = true;
            out.m_nPendulumSquare2 = uint8_t(s);
            // The list holds the piece's own square and its other one in either order, so the
            // entry that differs from s is taken.
            out.m_nPendulumSquare1 = squares.m_aSquares[0] == s ? squares.m_aSquares[1] : squares.m_aSquares[0];
        }

    const uint8_t p2 = out.m_nPendulumSquare2, p1 = out.m_nPendulumSquare1;
    // Tests whether the swing itself frees a defender of the pendulum piece. The piece is moved to
    // its other square and the board set up anew. If that works, neither king is in check and the
    // defender is not frozen, there is no pendulum and both squares are cleared.
    if (found && p1 < 64 && m_aSquares[p1] == 0) {
        uint8_t defenders[32];
        const uint8_t n = ListUnpinnedBlackAttackersExceptKing(int8_t(FileOf(p2)), int8_t(RankOf(p2)), defenders);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t d = defenders[i] & kEntrySquare;
            if (m_aSquares[d] <= 0x83) continue; // officers by code
            const TChessboard saved = *this;
            const uint8_t code = LiftPiece(p2);
            PutPiece(p1, code);
            const bool ok = TrySetUpFromSquares(false);
            const bool released = ok && m_nWhiteChecker == kNoSquare && m_nBlackChecker == kNoSquare &&
                                  !frozen.Contains(d);
            *this = saved;
            if (released) {
                out.m_nPendulumSquare2 = out.m_nPendulumSquare1 = kNoSquare;
                return out;
            }
        }
    }

    if (remembered.m_nCount > 0) {
        uint8_t target = kNoSquare;
        for (uint8_t i = 0; i < remembered.m_nCount; ++i) {
            const uint8_t s = remembered.m_aSquares[i];
            TSquareList known{};
            // The pawn traces come after the scan because they take the pendulum's square. A
            // single pawn without a chain spoils the result, and target is shared by all of them.
            if (!TraceBlackPawnCaptureChain(int8_t(FileOf(s)), int8_t(RankOf(s)), known, pawnChain, target,
                                            int8_t(out.m_nPendulumSquare2), false))
                return invalid();
        }
        out.m_nExtraFinalMoves = 1;
        out.m_nRookTargetSquare = target;
        if (target < 64) out.m_nRookTargetPieceCode = m_aSquares[target];
    }
    // The context gets the loose squares only on this path; the earlier returns leave its former
    // list in place.
    c.m_aSeaSnakeTriggerSquares = loose;
    return out;
}

// The rook's own square, then its orthogonal neighbours (left, right,
// below, above) through the region walk: 0 when a region cannot be covered,
// 2 when one can, 1 when every neighbour was taken by the walk or is blocked.
uint8_t TChessboard::ScanBlackRookRegion(int8_t f, int8_t r, TSquareList& squares, TSquareList&, TSquareList&,
                                         const TSquareList64&) {
    // The squares list is shared by all four directions, so a neighbour already taken into the
    // region from one side is not walked again as a new one. The used and cover lists start empty
    // for each direction. When 0 is returned, squares may be partly filled.
    AddOnce(squares, SquareOf(f, r));
    uint8_t u = 1;
    static const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (auto& st : steps) {
        const int nf = f + st[0], nr = r + st[1];
        if (!IsOnBoard(nf, nr) || IsBlackPiece(m_aSquares[SquareOf(nf, nr)])) continue;
        TSquareList used{}, cover{};
        TSquareList64 extra{};
        if (ExtendSquareRegion(int8_t(nf), int8_t(nr), squares, used, cover, extra)) continue;
        if (!IsSquareRegionCoverable(int8_t(nf), int8_t(nr), squares, used)) return 0;
        u = 2;
    }
    return u;
}
