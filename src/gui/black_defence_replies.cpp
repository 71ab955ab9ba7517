// What is known about Black's replies from stored results, and the reply
// shown when every reply loses. Engine code only: runs on the Black-defence
// thread and reaches the window through the host.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "gui/black_defence.h"
#include "platform/global_objects.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

namespace {

// Rates Black's replies by making each on the board-stack slot above the position and asking how
// fast White mates from there. The Black-defence thread first tries the two evaluations from
// stored results, which need no full search when they can settle the matter. For a lost position,
// FindReplyWithFewestMates ranks the mated replies and ChooseShownReply picks from that ranking;
// FindLongestResistingReply serves when no reply has been found otherwise. All of them write the
// same stack slot, so a child position lasts only until the next reply is made.
constexpr uint8_t kRefutesAtOnce = 255;

// Black's replies of the position: the piece moves (and the pass of
// one-colour play) or the check evasions, not yet filtered for legality.
int GenerateReplies(TChessboard& b, TChessMove* moves) {
    int n = 0;
    // The room one more piece's moves need is kept: the list has kMaxMoves
    // places, and a write past them would go beyond the array.
    if (b.m_nBlackChecker == kNoSquare) {
        for (int s = 0; s < 64 && n < kMaxMoves - 40; ++s)
            if (IsBlackPiece(b.m_aSquares[s])) n += b.GenerateBlackPieceMoves(uint8_t(s), moves + n);
        // The pass is coded as a king move onto its own square. It is added only in this branch,
        // since a checked Black has to answer the check.
        if (b.m_nMoveRestriction & MR_MODE) {
            const uint8_t king = b.BlackKingSquare();
            moves[n] = TChessMove{king, king, 0, 0};
            ++n;
        }
    } else {
        n = b.GenerateBlackCheckEvasions(moves);
    }
    return n;
}

// Callers that take the raw list from GenerateReplies must skip the replies MakeReply refuses;
// this form filters them first, so that a count of 0 or 1 can be trusted as the number of legal
// replies.
int GenerateLegalReplies(TChessboard& b, TChessMove* moves) {
    const int n = GenerateReplies(b, moves);
    return b.RemoveIllegalBlackMoves(moves, uint8_t(n));
}

// Makes the reply on the stack slot above the position: 0 refused, 1 made,
// 255 the reply refutes at once.
uint8_t MakeReply(TChessboard& b, const TChessMove& reply, TChessboard*& child) {
    // Indexing by the plies left gives every reply of one position the same slot. The child
    // pointer therefore stays valid while its contents are replaced by the next call, and a caller
    // that needs an earlier reply again has to remake it.
    child = &b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    *child = b;
    child->m_pParent = &b;
    TChessMove move = reply;
    return child->MakeBlackMove(move, false);
}

std::string ReplyText(const TChessboard& b, const TChessMove& move) {
    char text[kMoveTextSize + 1] = {};
    // Squares beyond the board are not read (an out-of-bounds read).
    const uint8_t from = move.m_nFrom < 64 ? move.m_nFrom : 0;
    const uint8_t to = move.m_nTo < 64 ? move.m_nTo : 0;
    const uint8_t moving = b.m_aSquares[from];
    // The text is built without making the move, so a capture is read off the board: an occupied
    // target, or a pawn changing file, which covers en passant, where the target square is empty.
    const bool capture = b.m_aSquares[to] != 0 ||
                         ((moving & 0x1F) == (BP & 0x1F) && FileOf(from) != FileOf(to));
    MoveToText(move, text, moving, capture);
    return text;
}

// The first entry of a move wins: a later duplicate is dropped together with its text.
void AddUnique(std::vector<TAnnotatedMove>& list, const TChessMove& move, std::string text) {
    for (const TAnnotatedMove& m : list)
        if (IsSameMove(m.m_move, move)) return;
    list.push_back({move, std::move(text)});
}

// The search depth is a template argument, so the run-time cap has to be mapped to a fixed
// instance. An even cap uses the odd depth below it, for example 12 runs depth 11; 0 or anything
// above 18 answers false without searching.
bool RunIterative(TChessboard& p, uint16_t cap) {
    switch (cap) {
    case 1: case 2: return p.FindMateIterative<1>();
    case 3: case 4: return p.FindMateIterative<3>();
    case 5: case 6: return p.FindMateIterative<5>();
    case 7: case 8: return p.FindMateIterative<7>();
    case 9: case 10: return p.FindMateIterative<9>();
    case 11: case 12: return p.FindMateIterative<11>();
    case 13: case 14: return p.FindMateIterative<13>();
    case 15: case 16: return p.FindMateIterative<15>();
    case 17: case 18: return p.FindMateIterative<17>();
    default: return false;
    }
}

} // namespace

// Mate in two moves (3 plies): with 1 ply left the mate in one; with more
// than 3 plies on a copy cut down to 3 plies (a local copy: the position may
// itself stand in the stack slot of its plies).
bool IsMateInTwoBounded(TChessboard& p) {
    if (p.m_shPliesLeft <= 1) return p.HasMateInOne();
    if (p.m_shPliesLeft <= 3) return p.IsMateInTwo();
    TChessboard copy = p;
    copy.m_shPliesLeft = 3;
    return copy.IsMateInTwo();
}

namespace {

// White, to move in p, has a move that the registers prove to mate within
// the plies.
bool IsRegisterMateWithin(TChessboard& p, uint16_t plies) {
    TChessMove move;
    p.FindMateMoveByPrecalculatedData(move, plies);
    // A null move means only that the registers prove nothing; it does not show that White has no
    // mate.
    return !move.IsNull();
}

} // namespace

// The register's key rule: it also refuses a king or rook that reached its
// home square after the root, which the plain rook-and-move test would take as
// keeping castling rights that are gone (the registers, keyed by squares,
// would then answer with the result of a position that has those rights).
bool TChessboard::IsStateImpliedBySquares() const { return IsRegisterKeyEligible(); }

bool TChessboard::IsReplyKnownToLose(const TChessMove& reply) {
    TChessboard* child = nullptr;
    // Only a reply that was really made is looked up. A refused one and one that refutes at once
    // both count as not known to lose.
    if (MakeReply(*this, reply, child) != 1) return false;
    return child->IsKnownMateInRegister();
}

// Answers 0 when some reply defends, with all defences listed; 1 when every reply loses, with the
// longest resisting ones listed; and 254 when the stored results do not settle it. One playable
// reply of unknown outcome is enough for 254, even after a defence has been found. The replies are
// not filtered for legality beforehand, so refused ones are skipped as they are made.
uint8_t TChessboard::EvaluateBlackRepliesFromRegister(std::vector<TAnnotatedMove>& list, bool bAllMode) {
    list.clear();
    // Without its problem or context there is no register to read (a crash).
    if (m_shPliesLeft <= 2 || !m_pProblem || !m_pContext) return 254;
    TChessProblem& problem = *m_pProblem;
    TChessMove replies[kMaxMoves];
    const int count = GenerateReplies(*this, replies);

    constexpr int kNone = -1;
    std::map<uint16_t, std::vector<int>> byLength;
    bool defence = false;
    // The first pass only looks for defences. The second runs when there are none, and repeats the
    // lookups to sort the lost replies by mate length, work that would be wasted if Black could
    // defend.
    for (int pass = 1; pass <= 2 && !(pass == 2 && defence); ++pass) {
        for (int i = 0; i < count; ++i) {
            TChessboard* p = nullptr;
            const uint8_t made = MakeReply(*this, replies[i], p);
            if (made == 0) continue;
            if (made == kRefutesAtOnce) return 254;
            if (!p->IsStateImpliedBySquares()) return 254;
            const uint16_t plies = p->m_shPliesLeft;
            int n = kNone;
            uint16_t movesMate = 0, movesNoMate = 0;
            bool found;
            {
                TMoveRestrictionKeyMarker marker(*p);
                found = problem.m_tempRegister.FindExactEntry(*p, movesMate, movesNoMate);
            }
            // With 11 plies left, a stored mate in 7 gives n = 7, and a stored absence of mate in
            // 13 gives n = 0, as it also rules out a mate in 11. An absence proved only for 9
            // plies leaves n unknown.
            if (found) {
                if (movesMate != 0 && plies >= movesMate)
                    n = movesMate;
                else if (movesNoMate != 0 && movesNoMate >= plies)
                    n = 0;
            }
            // Short or unknown lengths are checked by direct mate tests, shortest first, because a
            // stored length need not be the shortest mate. A stored 7 becomes 3 if White mates in
            // two moves, and stays 7 if all three tests fail. A stored 0 or a length of 9 and more
            // skips the tests.
            if (n == kNone || n == 3 || n == 5 || n == 7) {
                if (p->HasMateInOne())
                    n = 1;
                else if (n == 3 || IsMateInTwoBounded(*p))
                    n = 3;
                // A mate in three beyond the plies left would count a
                // defending reply as lost.
                else if (n == 5 || (plies >= 5 && p->IsMateInThree()))
                    n = 5;
                else if (n == kNone) {
                    if (!IsRegisterMateWithin(*p, plies)) return 254;
                    n = plies;
                }
            }
            // The length is still an upper bound here, so it is lowered for as long as the
            // registers prove a quicker mate: from 11, with 9 proved but not 7, it ends at 9.
            if (pass == 2)
                while (n > 3 && IsRegisterMateWithin(*p, uint16_t(n - 2))) n -= 2;
            if (n == 0) {
                defence = true;
                AddUnique(list, replies[i], ReplyText(*this, replies[i]));
            } else if (pass == 2) {
                byLength[uint16_t(n)].push_back(i);
            }
        }
    }
    if (defence) return 0;

    if (list.empty() && !byLength.empty()) {
        const uint16_t f = byLength.rbegin()->first;
        std::vector<int> group = byLength.rbegin()->second;
        // The longest group may be overrated, so its replies are searched up to a cap and those
        // mated within it are dropped. The cap is normally the second longest length g. With g at
        // 14 or more, or at 13 with 13 or more men, that search is not run at full depth: single
        // mode with a gap above 2 uses 11 or 13 instead, as with lengths 19 and 15, and other
        // cases give up with 254.
        if (byLength.size() >= 2) {
            const uint16_t g = std::next(byLength.rbegin())->first;
            const int men = CountMen(*this);
            uint16_t cap;
            if (g < 14 && (g != 13 || men < 13))
                cap = g;
            else if (!bAllMode && f != g + 2)
                cap = men > 12 ? 11 : 13;
            else
                return 254;
            std::vector<int> kept;
            for (int i : group) {
                TChessboard* p = nullptr;
                if (MakeReply(*this, replies[i], p) != 1) {
                    kept.push_back(i);
                    continue;
                }
                p->m_nRootKind = 2;
                if (!RunIterative(*p, cap)) kept.push_back(i);
            }
            group.swap(kept);
            // If every reply of the longest group falls out, the stored lengths no longer tell
            // which reply resists longest, so no ranking is claimed.
            if (group.empty()) return 254;
        }
        for (int i : group) AddUnique(list, replies[i], ReplyText(*this, replies[i]));
    }
    return list.empty() ? 254 : 1;
}

// Answers -1 when the registers cannot decide, 0 when a reply escapes mate altogether, and
// otherwise the longest mate length among the replies. That length may exceed the plies left, in
// which case the reply still defends within the stipulation. The chosen reply is listed first; all
// mode adds the others that also hold out.
int16_t TChessboard::EvaluateBlackRepliesFromPrecalculatedData(std::vector<TAnnotatedMove>& list, bool bAllMode) {
    if (!m_pContext) return -1; // no board stack to make the replies on (a crash)
    // The count starts at 2 for the kings, which the ten piece counts leave out.
    int men = 2;
    for (int k = 0; k < 10; ++k) men += m_aPieceCounts[k];
    if (men > 7 && m_pContext->m_nSingleQueenMateKind == kNoSquare) return -1;

    TChessMove replies[kMaxMoves];
    const int count = GenerateLegalReplies(*this, replies);
    if (count == 0) return -1;

    constexpr int16_t kEscapes = 0x7FFF;
    int16_t best = -1;
    int bestIndex = -1;
    bool allKnown = true;
    std::map<int, bool> set; // reply index -> refutes within the plies
    // An escape outranks every mate length, so best is raised to a value no length can pass. Of
    // several escapes, the last one becomes the chosen reply.
    const auto escapes = [&](int i) {
        if (!bAllMode && best < kEscapes) set.clear();
        set[i] = true;
        best = kEscapes;
        bestIndex = i;
    };
    for (int i = 0; i < count; ++i) {
        TChessboard* p = nullptr;
        const uint8_t made = MakeReply(*this, replies[i], p);
        if (made == kRefutesAtOnce) {
            escapes(i);
            continue;
        }
        if (made == 0) continue;
        TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, p);
        const TGlobalRegisterHolder holder(reg);
        if (!reg || !p->IsFreeOfCastlingAndEnPassant()) {
            allKnown = false;
            continue;
        }
        const int16_t v = reg->IsMateByIndex(p);
        // A mate longer than the plies left comes too late for White. With 7 plies left and
        // lengths 5, 9 and 11, all mode lists the reply of 11 and then that of 9, and the method
        // returns 11.
        const bool beyond = int(m_shPliesLeft) < v;
        if (v == 0) {
            escapes(i);
        } else if (v == -1) {
            allKnown = false;
        } else if (v == best) {
            set[i] = beyond;
        } else if (v > best) {
            if (!bAllMode) set.clear();
            set[i] = beyond;
            best = v;
            bestIndex = i;
        } else if (bAllMode && beyond) {
            set[i] = true;
        }
    }
    // One escape settles the result whatever the other replies do. Without one, an unknown reply
    // might resist longer than the best known, so nothing can be claimed.
    if (best != kEscapes && !allKnown) return -1;
    // Every reply refused: there is no reply to name (the best index would
    // read beyond the list of replies).
    if (bestIndex < 0) return -1;

    // The reply is made again for its text, because after the loop the shared slot holds the last
    // reply tried.
    const auto add = [&](int i) {
        TChessboard* p = nullptr;
        TChessMove move{};
        std::string text;
        // A reply that escapes at once leaves the make step before the reply
        // is recorded: the last move is then still this position's own, and
        // the listed reply would carry another move's text.
        if (MakeReply(*this, replies[i], p) == kRefutesAtOnce)
            text = ReplyText(*this, replies[i]);
        else
            p->GetLastMoveText(move, text);
        AddUnique(list, replies[i], text);
    };
    add(bestIndex);
    if (bAllMode)
        for (const auto& [i, flagged] : set)
            if (flagged && i != bestIndex) add(i);
    return best == kEscapes ? 0 : best;
}

// Ranks the replies that lose in the given depth by how few mating moves they leave White, the
// fewest first in merit. Ties are all kept in the ranking. Replies that White mates only with the
// passed threat are flagged and moved behind the others. A null move is answered when no reply
// qualifies.
TChessMove TChessboard::FindReplyWithFewestMates(TChessMove& outMove, uint16_t depth, const TChessMove* pThreat,
                                                 std::vector<TDefenceCandidate>* pRanked) {
    TChessProblem& problem = *m_pProblem;
    TSearchContext& ctx = *m_pContext;
    // Puts the flag back on every way out, including the exception thrown for a stopped thread.
    struct TRestore {
        TChessProblem& problem;
        uint8_t saved;
        ~TRestore() { problem.m_bDefenceAnalysis = saved; }
    } restore{problem, problem.m_bDefenceAnalysis};
    problem.m_bDefenceAnalysis = 1;

    TChessMove replies[kMaxMoves];
    const int count = GenerateReplies(*this, replies);
    if (pRanked) pRanked->clear();

    const uint16_t a = depth;
    std::vector<TDefenceCandidate> ranked;
    int smallest = 255;
    int bestIndex = -1;
    uint64_t flagged = 0;
    // With a depth of one ply the quick filter never changes, so a pass
    // that had to restart would only repeat itself.
    const uint16_t qLimit = a == 1 ? 3 : a;
    // Each pass skips replies that lose too quickly to be the best defence, and later passes use
    // fewer of these tests. For depth 7, pass 1 skips mates in one, two and three moves, pass 3
    // those in two and three, and pass 5 those in three; a mate in one is skipped throughout while
    // more than 1 ply is left. The first pass that ends without a restart and with a best reply is
    // final.
    uint16_t q = 1;
    while (q < qLimit) {
        bool restart = false;
        for (int j = 0; j < count && !restart; ++j) {
            if (problem.m_nRunState.load() > 2) throw std::runtime_error("Thread stopped");
            TChessboard* p = nullptr;
            const uint8_t made = MakeReply(*this, replies[j], p);
            if (made == 0) continue;
            if (made == kRefutesAtOnce) {
                bestIndex = -1;
                restart = true;
                break;
            }
            bool quicker = p->m_shPliesLeft > 1 && p->HasMateInOne();
            if (!quicker && a > 1) {
                if (q == 1)
                    quicker = p->HasMateInOne() || (a > 3 && IsMateInTwoBounded(*p)) || (a > 5 && p->IsMateInThree());
                else if (q == 3)
                    quicker = (a > 3 && IsMateInTwoBounded(*p)) || (a > 5 && p->IsMateInThree());
                else if (q == 5)
                    quicker = a > 5 && p->IsMateInThree();
            }
            if (quicker) continue;

            // The solve works on this very slot and on the thread's search data. Both are put back
            // afterwards, as the mate-line test and the move text below read the position reached
            // by the reply.
            const TChessboard savedPosition = *p;
            const TSearchThreadPart savedThread = ctx.CopyConstructThreadData();
            std::vector<TChessMove> mates;
            const uint8_t solved = SolveRoot<0>(p, a, &mates, false, false, false, false, true, 1);
            *p = savedPosition;
            ctx.AssignThreadData(savedThread);
            // Read as signed, result codes from 128 up are negative, so they count as no mate just
            // like 0.
            if (int8_t(solved) < 1 || mates.empty()) {
                bestIndex = -1;
                restart = true;
                break;
            }
            const bool onlyThreat = pThreat && mates.size() == 1 && IsSameMove(mates[0], *pThreat);
            if (onlyThreat) ++flagged;
            // With 5 or more plies left, a single mating move is rated finer: 0 if the whole line
            // is unique, 1 if not. Replies leaving 3 mates, a unique line and one branching mate
            // score 3, 0 and 1, and the second wins.
            int k = int(mates.size());
            if (p->m_shPliesLeft >= 5 && mates.size() == 1) k = p->HasUniqueMateLine(mates[0]) ? 0 : 1;
            TChessMove last{};
            std::string text;
            p->GetLastMoveText(last, text);
            if (k < smallest) {
                smallest = k;
                bestIndex = j;
                ranked.clear();
                ranked.emplace_back(TAnnotatedMove{replies[j], text}, uint8_t(onlyThreat));
            } else if (k == smallest) {
                ranked.emplace_back(TAnnotatedMove{replies[j], text}, uint8_t(onlyThreat));
            }
        }
        q = uint16_t(q + 2);
        if (!restart && bestIndex >= 0) break;
    }

    if (pRanked) *pRanked = ranked;
    if (bestIndex < 0) {
        outMove = TChessMove{};
        return outMove;
    }
    if (flagged == 0) {
        outMove = replies[bestIndex];
        return outMove;
    }
    // The partition is stable, so replies keep their order within the flagged and the unflagged
    // group.
    std::stable_partition(ranked.begin(), ranked.end(), [](const TDefenceCandidate& r) { return r.m_nFlag == 0; });
    if (pRanked) *pRanked = ranked;
    outMove = ranked.front().m_move;
    return outMove;
}

TChessMove PreferQueenPromotionDefence(std::vector<TDefenceCandidate>& ranked) {
    if (ranked.empty()) return TChessMove{};
    const TDefenceCandidate& first = ranked.front();
    const uint8_t kind = first.m_move.PromotionKind();
    if (kind != 0 && kind != (WQ & 0x1F)) {
        for (size_t i = 1; i < ranked.size(); ++i) {
            const TDefenceCandidate& r = ranked[i];
            if (r.m_move.m_nFrom != first.m_move.m_nFrom || r.m_move.m_nTo != first.m_move.m_nTo) continue;
            if (r.m_move.PromotionKind() != (WQ & 0x1F)) continue;
            // A queen promotion that merely runs into the threat does not displace a minor one
            // that avoids it. The loop must end after the swap, since first and r refer to the
            // exchanged places.
            if (first.m_nFlag != 0 || r.m_nFlag == 0) {
                swap(ranked[0], ranked[i]);
                break;
            }
        }
    }
    return ranked.front().m_move;
}

TChessMove ChooseShownReply(TChessboard& b, std::vector<TDefenceCandidate>& ranked) {
    if (ranked.empty()) return TChessMove{}; // no first entry to read
    // Replies the defence search rated, grouped by its value; within a
    // group by from square, to square and promotion kind.
    const auto less = [](const TChessMove& x, const TChessMove& y) {
        if (x.m_nFrom != y.m_nFrom) return x.m_nFrom < y.m_nFrom;
        if (x.m_nTo != y.m_nTo) return x.m_nTo < y.m_nTo;
        return x.PromotionKind() < y.PromotionKind();
    };
    std::map<int64_t, std::vector<TChessMove>> groups;
    // The key holds the bytes of a move, so it is copied back into one and compared as a move.
    // Flagged replies take no part in this choice.
    const std::map<uint32_t, int64_t>& statistics = b.m_pProblem->m_replyCostMap;
    for (const TDefenceCandidate& r : ranked) {
        if (r.m_nFlag) continue;
        for (const auto& [key, value] : statistics) {
            TChessMove m{};
            std::memcpy(&m, &key, sizeof(m));
            if (IsSameMove(m, r.m_move)) {
                groups[value].push_back(r.m_move);
                break;
            }
        }
    }
    TChessMove answer = ranked.front().m_move;
    if (!groups.empty()) {
        // The highest value wins, and ties go to the lowest from square. With 300 for both c7-c5
        // and d7-d5 and 120 for e7-e5, c7-c5 is chosen.
        std::vector<TChessMove>& top = groups.rbegin()->second;
        std::sort(top.begin(), top.end(), less);
        answer = top.front();
        std::string text;
        {
            TCriticalSectionLock lock(g_csWindowState);
            TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
            copy = b;
            copy.m_pParent = &b;
            TChessMove move = answer;
            if (copy.MakeBlackMoveOutsideSearch(move)) {
                TChessMove last{};
                copy.GetLastMoveText(last, text);
            }
        }
        // The answer has to stand first in the list, both for the caller and for the promotion
        // exchange below, which looks only at the first entry. If the move could not be made, the
        // text is empty and the entry keeps its own.
        if (!IsSameMove(answer, ranked.front().m_move)) {
            if (const int i = FindDefenceCandidate(ranked, answer, 0); i > 0) {
                if (!text.empty()) ranked[size_t(i)].m_sText = text;
                swap(ranked[0], ranked[size_t(i)]);
            }
        }
    }
    const uint8_t kind = answer.PromotionKind();
    if (kind != 0 && kind != (WQ & 0x1F)) answer = PreferQueenPromotionDefence(ranked);
    return answer;
}

// Finds the reply by elimination: each round drops those mated within w plies, and the last one
// standing is the answer. A reply that refutes at once is returned immediately, and without legal
// replies the move stays null.
TChessMove TChessboard::FindLongestResistingReply(TChessMove& outMove, bool bWithWindow) {
    TChessMove replies[kMaxMoves];
    const int count = GenerateLegalReplies(*this, replies);
    outMove = TChessMove{};
    if (count == 0) return outMove;
    if (count == 1) return outMove = replies[0];

    std::set<int> running;
    for (int i = 0; i < count; ++i) running.insert(i);
    // With 8 plies left the cap is 7, giving rounds of 1, 3, 5 and 7 plies and then the register
    // round, marked by -3. From 14 plies left on the cap stays at 13, which keeps the searches
    // short.
    const uint16_t cap = uint16_t(std::min<int>(m_shPliesLeft - 1, 13));
    int w = 1;
    int registerAnswers = 0;
    TChessProblem* problem = m_pProblem;
    while (running.size() > 1) {
        // The size is tested before each reply so that the set never empties: if all remaining
        // replies fall in one round, the one with the highest index survives.
        for (auto it = running.begin(); it != running.end() && running.size() > 1;) {
            const int k = *it;
            TChessboard* p = nullptr;
            const uint8_t made = MakeReply(*this, replies[k], p);
            if (made == kRefutesAtOnce) return outMove = replies[k];
            bool mated = false;
            if (made == 0) {
                mated = true; // refused: out of the running
            } else if (w == 1) {
                mated = p->HasMateInOne();
            } else if (w == 3) {
                mated = IsMateInTwoBounded(*p);
            } else if (w > 0) {
                // The cut depth affects only this trial, as the next round makes the reply afresh
                // from the parent.
                p->m_shPliesLeft = uint16_t(w);
                mated = p->FindMateWhite<0, 0>(true) == 1;
            } else {
                TSearchContext& ctx = *m_pContext;
                const bool deepening = ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningExtraMoves != 0;
                // Without a problem there is no register to read (a crash).
                if (problem && p->m_shPliesAtRoot > 9 && (p->m_shPliesLeft > 2 || deepening) &&
                    p->IsStateImpliedBySquares()) {
                    uint8_t answer;
                    {
                        TMoveRestrictionKeyMarker marker(*p);
                        answer = deepening ? problem->m_tempRegister.LookupRange(
                                                 p->m_shPliesLeft,
                                                 uint16_t(p->m_shPliesLeft + 2 * ctx.m_shDeepeningExtraMoves), *p,
                                                 p->m_nSpecialHeuristics, p->m_nHeuristicStateWord)
                                           : problem->m_tempRegister.Lookup(p->m_shPliesLeft, *p,
                                                                            p->m_nSpecialHeuristics,
                                                                            p->m_nHeuristicStateWord);
                    }
                    // Only 1 to 127 removes a reply. 0 and 255 keep it but count as register
                    // answers, which suppresses the message below.
                    if ((answer >= 1 && answer <= 127) || answer == 0 || answer == 255) {
                        ++registerAnswers;
                        if (answer != 255 || p->m_nRootKind < 2) mated = answer >= 1 && answer <= 127;
                    }
                }
            }
            if (mated)
                it = running.erase(it);
            else
                ++it;
        }
        if (running.size() <= 1) break;
        if (w == -3) {
            // Up to 14 plies left, the searched rounds already reach the full depth after a reply.
            // Beyond that the choice leans on the register, so the user is told when it had
            // nothing to say.
            if (registerAnswers == 0 && m_shPliesLeft > 14 && bWithWindow) {
                const int language = LanguageId.load();
                const std::wstring text =
                    language == 0 ? L"Brak danych w rejestrze tymczasowym.\n\nObrona czarnych, która zostanie "
                                    L"wskazana, może być niepoprawna."
                    : language == 2
                        ? L"Немає даних у тимчасовому реєстрі.\n\nЗахист чорними, який буде представлений, "
                          L"може бути неправильним."
                        : L"No data in temporary register.\n\nDefence by black that will be presented may be "
                          L"incorrect.";
                WindowHost().ShowInformation(text, g_wsMainWindowTitle);
            }
            break;
        }
        w = w >= cap ? -3 : w + 2;
    }
    return outMove = replies[*running.begin()];
}
