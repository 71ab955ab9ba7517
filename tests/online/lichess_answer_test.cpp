// The tablebase client against a local server: how each answer body is read,
// which answers are stored, and how failures of the connection end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "support/local_http_server.h"
#include "support/sanitized_build.h"
#include "support/scoped_temp_dir.h"

using namespace testing_support;

namespace {

// kKey is kFen with its blanks turned into underscores. The tests hand kFen to the query functions
// and expect kKey as the key in the map and as the text in the request path, so the two constants
// must change together.
const std::string kFen = "8/4P1k1/8/8/8/8/8/4K3 w - - 0 64";
const std::string kKey = "8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64";

// The service's compact form: a result category and no "wdl".
std::string Move(const std::string& uci, const std::string& category, const std::string& dtm,
                 const std::string& dtz) {
    // Numbers arrive as text and are pasted in without quotes, so a caller can pass "null", "5.5"
    // or "-99999" and get exactly that token in the body. One dtz argument fills both "dtz" and
    // "precise_dtz".
    return "{\"uci\":\"" + uci + "\",\"san\":\"x\",\"zeroing\":false,\"checkmate\":false,\"dtz\":" + dtz +
           ",\"precise_dtz\":" + dtz + ",\"dtm\":" + dtm + ",\"dtw\":null,\"category\":\"" + category + "\"}";
}
std::string Position(const std::string& category, const std::string& dtm, const std::string& dtz,
                     const std::string& moves) {
    // The moves text goes between the brackets as it stands: an empty string gives an empty list,
    // and several entries need their own commas. The malformed bodies further down rely on this to
    // put nested lists or a bare 1 inside the list.
    return "{\"checkmate\":false,\"stalemate\":false,\"dtz\":" + dtz + ",\"precise_dtz\":" + dtz +
           ",\"dtm\":" + dtm + ",\"dtw\":null,\"category\":\"" + category + "\",\"moves\":[" + moves + "]}";
}
// This entry is the one that the expected move e8q describes: squares 52 and 60, a queen, a loss,
// dtm -4 and dtz 2. It must stay below Move, and its text must stay in step with e8q.
const std::string kOneMove = Move("e7e8q", "loss", "-4", "-2");

// Builds count entries joined by commas, for the rows that probe how long a move list may be.
std::string ManyMoves(int count) {
    std::string moves;
    for (int i = 0; i < count; ++i) {
        if (i) moves += ',';
        // The target file is one step on from the source file, wrapping from h to a, so no entry
        // moves onto its own square, which would be refused for another reason than the count. For
        // i = 0 the text is a1b8, for i = 63 it is h8a8; from i = 64 the texts repeat.
        moves += Move(std::string{char('a' + i % 8), char('1' + (i / 8) % 8), char('a' + (i + 1) % 8), '8'}, "draw",
                      "null", "0");
    }
    return moves;
}

std::unique_ptr<TChessboard::CLiChess> ClientOf(const TLocalHttpServer& server) {
    auto client = std::make_unique<TChessboard::CLiChess>(server.Origin());
    // Short limits keep a row whose reply goes wrong from holding up the whole table.
    client->SetTimeouts(1000, 2000);
    return client;
}

// Runs the query with its own map, holding the query slot as a starter would.
uint8_t RunQuery(TChessboard::CLiChess& client, TLiChessAnswerMap& map, const std::string& fen = kFen) {
    std::mutex lock;
    // QueryLiChessAnswer expects its caller to hold a slot already. This is an EXPECT because the
    // ASSERT macros return without a value and do not compile in a function that returns a result.
    EXPECT_TRUE(AcquireLiChessQuerySlot(0));
    // The empty path stands where the cache file would go, so these queries show their effect in
    // the map alone. The results seen in this file are 1 for stored, 0 for refused and 2 for a
    // position that was already there.
    const uint8_t result = QueryLiChessAnswer(client, fen, {}, lock, map, nullptr);
    // The query gives the slot back itself, after a refusal as well as after a success. A slot
    // left taken would show here, in the row that caused it, and not in some later test.
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 0);
    return result;
}

// Squares count from a1 = 0 along the ranks, so e7 is 6 * 8 + 4 = 52 and e8 is 60. The dtz is held
// without its sign, which is why it is unsigned while dtm is not.
struct TExpectedMove {
    uint8_t from, to, promotion;
    int8_t wdl;
    int16_t dtm;
    uint8_t dtz;
};

struct TRow {
    const char* name;
    THttpReply reply;
    uint8_t result; // of the query: 1 stored, 0 not
    int8_t wdl;
    int16_t dtm;
    uint8_t dtz;
    // A count of -1 means that the move list was missing or could not be read; 0 is a list that
    // was read and is empty. The two must stay apart, since an answer with an empty list can be
    // stored and one with -1 cannot.
    int16_t count;
    // Left out where the row is about the position's own values; the first move is then not
    // compared.
    std::optional<TExpectedMove> first = std::nullopt;
};

} // namespace

TEST(LiChessAnswer, TableOfServerAnswers) {
    // U and N mark a result and a dtm that are not known. They are separate from 0, which is a
    // real draw or a real distance.
    constexpr int8_t U = LICHESS_UNKNOWN;
    constexpr int16_t N = kLiChessNoDtm;
    const TExpectedMove e8q{52, 60, PK_QUEEN, LICHESS_LOSS, -4, 2};
    // Each row gives the reply, the query result, then the wdl, dtm, dtz and count that reading
    // leaves, even in a refused answer. An unknown result is accepted only beside a known dtm:
    // "syzygy-win" with dtm 9 is stored, "maybe-win" with null is not. A dtz of 255 stands for
    // none given, and large positive ones stop at 254. Taken as 16 bits, 70000 becomes 4464 and
    // -99999 becomes 31073, so both end at 254.
    const TRow rows[] = {
        {"win", JsonOk(Position("win", "5", "1", kOneMove)), 1, 1, 5, 1, 1, e8q},
        {"cursed-win", JsonOk(Position("cursed-win", "5", "101", kOneMove)), 1, 1, 5, 101, 1},
        {"loss", JsonOk(Position("loss", "-6", "-2", kOneMove)), 1, -1, -6, 2, 1},
        {"blessed-loss", JsonOk(Position("blessed-loss", "-6", "-120", kOneMove)), 1, -1, -6, 120, 1},
        {"draw, dtm null, no dtz, no moves", JsonOk("{\"dtm\":null,\"category\":\"draw\",\"moves\":[]}"), 1, 0, N,
         255, 0},
        {"maybe-win with dtm null is refused", JsonOk(Position("maybe-win", "null", "3", kOneMove)), 0, U, N, 3, 1},
        {"unknown category with a known dtm", JsonOk(Position("syzygy-win", "9", "3", kOneMove)), 1, U, 9, 3, 1},
        {"winning is no category", JsonOk(Position("winning", "null", "3", kOneMove)), 0, U, N, 3, 1},
        {"wdl 2", JsonOk("{\"wdl\":2,\"dtz\":1,\"dtm\":5,\"moves\":[" + kOneMove + "]}"), 1, 1, 5, 1, 1},
        {"wdl -2 with blanks", JsonOk("{\"wdl\": -2, \"dtz\": -3, \"dtm\": -8, \"moves\": []}"), 1, -1, -8, 3, 0},
        {"wdl null", JsonOk("{\"wdl\":null,\"dtz\":null,\"dtm\":12,\"moves\":[]}"), 1, U, 12, 255, 0},
        {"dtz null", JsonOk(Position("win", "5", "null", kOneMove)), 1, 1, 5, 255, 1},
        {"dtz 0", JsonOk(Position("draw", "null", "0", kOneMove)), 1, 0, N, 0, 1},
        {"dtz 300", JsonOk(Position("win", "5", "300", kOneMove)), 1, 1, 5, 254, 1},
        {"dtz -12", JsonOk(Position("loss", "-5", "-12", kOneMove)), 1, -1, -5, 12, 1},
        {"dtz -300", JsonOk(Position("loss", "-5", "-300", kOneMove)), 1, -1, -5, 255, 1},
        {"promotions", JsonOk(Position("win", "5", "1", Move("a7a8n", "draw", "null", "0") + "," +
                                                         Move("h2h1b", "draw", "null", "0") + "," +
                                                         Move("c7b8r", "draw", "null", "0"))),
         1, 1, 5, 1, 3, TExpectedMove{48, 56, PK_KNIGHT, 0, N, 0}},
        // Read as the keys stand: the sign of any wdl number, a dtz taken as
        // 16 bits, the promotion letter alone, a win with no move listed.
        {"wdl beyond the scale", JsonOk("{\"wdl\":7,\"dtz\":1,\"dtm\":5,\"moves\":[" + kOneMove + "]}"), 1, 1, 5, 1,
         1},
        {"dtz beyond 16 bits", JsonOk(Position("win", "5", "70000", kOneMove)), 1, 1, 5, 254, 1},
        {"a move's dtz beyond 16 bits", JsonOk(Position("win", "5", "1", Move("e7e8q", "loss", "-4", "-99999"))), 1, 1,
         5, 1, 1, TExpectedMove{52, 60, PK_QUEEN, LICHESS_LOSS, -4, 254}},
        {"text after the promotion letter",
         JsonOk(Position("win", "5", "1", "{\"uci\":\"e7e8qx\",\"category\":\"loss\",\"dtm\":-4,\"dtz\":-2}")), 1, 1,
         5, 1, 1, e8q},
        {"a win without a move", JsonOk(Position("win", "5", "1", "")), 1, 1, 5, 1, 0},
        {"bad promotion letter", JsonOk(Position("win", "5", "1", Move("e7e8x", "loss", "-4", "-2"))), 0, 1, 5, 1, -1},
        {"square off the board", JsonOk(Position("win", "5", "1", Move("e7e9q", "loss", "-4", "-2"))), 0, 1, 5, 1, -1},
        {"move text too short", JsonOk(Position("win", "5", "1", "{\"uci\":\"e7e\"}")), 0, 1, 5, 1, -1},
        {"move onto its own square", JsonOk(Position("win", "5", "1", Move("e7e7", "loss", "-4", "-2"))), 0, 1, 5, 1, 1},
        {"move without a result", JsonOk(Position("win", "5", "1", "{\"uci\":\"e7e8q\",\"dtm\":3}")), 0, 1, 5, 1, -1},
        // A key missing in one entry is not taken from the next entry.
        {"move without dtm", JsonOk(Position("win", "5", "1", "{\"uci\":\"e7e8q\",\"category\":\"loss\"}," + kOneMove)),
         0, 1, 5, 1, -1},
        {"missing moves", JsonOk("{\"dtm\":5,\"dtz\":1,\"category\":\"win\"}"), 0, 1, 5, 1, -1},
        {"missing dtm", JsonOk("{\"dtz\":1,\"category\":\"win\",\"moves\":[" + Move("e7e8q", "loss", "-4", "-2") + "]}"),
         0, U, N, 255, -1},
        {"no result at all", JsonOk("{\"dtm\":5,\"moves\":[]}"), 0, U, N, 255, -1},
        {"248 moves", JsonOk(Position("draw", "null", "0", ManyMoves(248))), 1, 0, N, 0, 248},
        {"300 moves", JsonOk(Position("draw", "null", "0", ManyMoves(300))), 0, 0, N, 0, -1},
        {"truncated body", HttpReply(200, Position("win", "5", "1", kOneMove), {}, 4000), 0, U, N, 255, -1},
        {"HTTP error page", HttpReply(500, "<html>Internal Server Error</html>"), 0, U, N, 255, -1},
        // An error status still hands over its body: an answer in it is read like any other.
        {"HTTP error status with an answer", HttpReply(500, Position("win", "5", "1", kOneMove)), 1, 1, 5, 1, 1},
        {"redirect not followed", HttpReply(302, "<html>Moved</html>", "Location: /other\r\n"), 0, U, N, 255, -1},
        {"body over the cap", JsonOk(std::string(1100 * 1024, ' ') + Position("win", "5", "1", kOneMove)), 0, U, N, 255,
         -1},
    };
    // Every row is checked twice: first the bare answer from Query, then the outcome of a full
    // query, which decides whether that answer is kept.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The server sends the same reply to every request, because the row makes two: one through
        // Query and one through RunQuery. The lambda refers to row, which outlives the server
        // within the loop body.
        TLocalHttpServer server([&](const std::string&) { return row.reply; });
        ASSERT_TRUE(server.IsRunning());
        auto client = ClientOf(server);
        const TLiChessAnswer answer = client->Query(kKey);
        EXPECT_EQ(answer.m_nWdl, row.wdl);
        EXPECT_EQ(answer.m_shDtm, row.dtm);
        EXPECT_EQ(answer.m_nDtz, row.dtz);
        EXPECT_EQ(answer.m_shMoveCount, row.count);
        // With a count of -1 the list must be empty, hence the lower bound of 0 before the
        // conversion to size_t, where -1 would turn into a huge number.
        EXPECT_EQ(answer.m_moves.size(), size_t(std::max<int16_t>(row.count, 0)));
        // The empty check keeps m_moves[0] from being read when parsing failed; the size
        // comparison above has then already reported the row.
        if (row.first && !answer.m_moves.empty()) {
            const TLiChessMove& m = answer.m_moves[0];
            EXPECT_EQ(m.m_nFrom, row.first->from);
            EXPECT_EQ(m.m_nTo, row.first->to);
            EXPECT_EQ(m.m_nPromotion, row.first->promotion);
            EXPECT_EQ(m.m_nWdl, row.first->wdl);
            EXPECT_EQ(m.m_shDtm, row.first->dtm);
            EXPECT_EQ(m.m_nDtz, row.first->dtz);
        }

        // A fresh map for each row: with the position already in it, the query would return 2 and
        // ask nothing.
        TLiChessAnswerMap map;
        EXPECT_EQ(RunQuery(*client, map), row.result);
        // Stops the test before begin() is dereferenced on an empty map.
        ASSERT_EQ(map.size(), 1u);
        ASSERT_EQ(map.begin()->first, kKey);
        // A refused answer leaves the placeholder, so the position is not asked again.
        EXPECT_EQ(*map.begin()->second, row.result == 1 ? answer : LiChessPlaceholderAnswer());
    }
}

// Bodies that are no well-formed answer: none is read as an answer or
// stored; a valid one beside them is.
TEST(LiChessAnswer, MalformedAnswersAreRefusedAndNeverStored) {
    // A reader that calls itself for each bracket would go 200,000 levels deep here and could run
    // out of stack. The closed form is well nested, so it has to be refused for its depth or its
    // content and not for a missing bracket.
    const std::string deep(200000, '[');
    const std::string deepClosed = deep + std::string(200000, ']');
    // The rows that call insert(1, ...) put an extra key directly after the opening brace, so the
    // rest of the body stays valid and the bad string is the one thing to refuse. The valid row
    // shows that the others do not fail because of the set-up.
    const struct {
        const char* name;
        std::string body;
        bool valid;
    } rows[] = {
        {"a valid answer", Position("win", "5", "1", kOneMove), true},
        {"a move list of nested lists only", Position("win", "5", "1", deepClosed), false},
        {"nesting that never closes", "{\"dtm\":5,\"category\":\"win\",\"moves\":" + deep, false},
        {"nesting before the result", deepClosed + Position("win", "5", "1", kOneMove), false},
        {"dtm beyond 16 bits", Position("win", "99999", "1", kOneMove), false},
        {"dtm the unknown mark", Position("win", "-32768", "1", kOneMove), false},
        {"dtm with a fraction", Position("win", "5.5", "1", kOneMove), false},
        {"dtm with an exponent", Position("win", "5e3", "1", kOneMove), false},
        {"a move's dtm beyond 16 bits", Position("win", "5", "1", Move("e7e8q", "loss", "-40000", "-2")), false},
        {"a move list that is an object",
         "{\"dtm\":5,\"category\":\"win\",\"moves\":" + Move("e7e8q", "loss", "-4", "-2") + "}", false},
        {"an entry that is no object", Position("win", "5", "1", kOneMove + ",1"), false},
        {"an entry without uci", Position("win", "5", "1", kOneMove + ",{\"category\":\"loss\",\"dtm\":-4}"), false},
        {"a nested moves key before the own one",
         "{\"x\":{\"moves\":[]},\"dtm\":5,\"category\":\"win\",\"moves\":[" + kOneMove + "]}", false},
        {"two moves keys", "{\"dtm\":5,\"category\":\"win\",\"moves\":[" + kOneMove + "],\"moves\":[]}", false},
        {"text after the object", Position("win", "5", "1", kOneMove) + "x", false},
        {"an array around the object", "[" + Position("win", "5", "1", kOneMove) + "]", false},
        {"a bad escape", Position("win", "5", "1", kOneMove).insert(1, "\"a\\x\":1,"), false},
        {"a line end inside a string", Position("win", "5", "1", kOneMove).insert(1, "\"a\n\":1,"), false},
        {"a missing comma", "{\"dtm\":5 \"category\":\"win\",\"moves\":[" + kOneMove + "]}", false},
    };
    TScopedTempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The time limit covers the reading alone, without server or connection. It catches a
        // reader whose work grows with the square of the nesting depth, and it is widened by
        // kSanitizerSlowdown for slower builds.
        const auto start = std::chrono::steady_clock::now();
        const TLiChessAnswer read = ReadLiChessAnswer(row.body);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kSanitizerSlowdown));
        // The body is judged here without any transfer, so a failure in this line points to the
        // reader or the validity check, and a failure further down to the query.
        EXPECT_EQ(IsValidLiChessAnswer(read, true), row.valid) << read.m_shMoveCount;

        TLocalHttpServer server([&](const std::string&) { return JsonOk(row.body); });
        ASSERT_TRUE(server.IsRunning());
        auto client = ClientOf(server);
        const std::filesystem::path cache = dir.Path() / "answers.lichess";
        // Removes what an earlier row might have left, so that the check for a missing file at the
        // end speaks about this row.
        std::filesystem::remove(cache);
        TLiChessAnswerMap map;
        std::mutex lock;
        // The slot is taken by hand because RunQuery passes no cache path, and this test needs one
        // to show that no file appears.
        ASSERT_TRUE(AcquireLiChessQuerySlot(0));
        EXPECT_EQ(QueryLiChessAnswer(*client, kFen, cache, lock, map, nullptr), row.valid ? 1 : 0);
        ASSERT_EQ(map.size(), 1u);
        // Refused rows must hold exactly the placeholder, and the valid row must hold something
        // else; a valid answer replaced by the placeholder would fail here too.
        EXPECT_EQ(*map.begin()->second == LiChessPlaceholderAnswer(), !row.valid);
        // Over the plain HTTP of the local server nothing reaches the cache.
        EXPECT_FALSE(std::filesystem::exists(cache));
    }
}

TEST(LiChessAnswer, RequestPathAndAgentAreTheFixedOnes) {
    TLocalHttpServer server([](const std::string&) { return JsonOk(Position("win", "5", "1", kOneMove)); });
    auto client = ClientOf(server);
    client->Query(kKey);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test on the
    // request line. The key appears in it unchanged, which works because it holds no blanks.
    EXPECT_EQ(requests[0].rfind("GET /standard?fen=" + kKey + " HTTP/1.1\r\n", 0), 0u) << requests[0];
    // The line ends on both sides make the match cover the whole header line, so a longer agent
    // text would not pass.
    EXPECT_NE(requests[0].find("\r\nUser-Agent: InetURL:/1.0\r\n"), std::string::npos) << requests[0];
}

TEST(LiChessAnswer, AskedPositionIsNotAskedAgainWhateverItsMoveNumber) {
    TLocalHttpServer server([](const std::string&) { return JsonOk(Position("win", "5", "1", kOneMove)); });
    auto client = ClientOf(server);
    TLiChessAnswerMap map;
    EXPECT_EQ(RunQuery(*client, map), 1);
    // Only the move number differs, 7 in place of 64. The result 2 and the unchanged request count
    // show that the map gave the answer and the server was not asked.
    EXPECT_EQ(RunQuery(*client, map, "8/4P1k1/8/8/8/8/8/4K3 w - - 0 7"), 2);
    EXPECT_EQ(server.RequestCount(), 1u);
    // Another side to move is another position.
    EXPECT_EQ(RunQuery(*client, map, "8/4P1k1/8/8/8/8/8/4K3 b - - 0 64"), 1);
    // The count rises from 1 to 2: changing w to b cost a request of its own.
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST(LiChessAnswer, ServerThatNeverAnswersEndsInNoAnswerWithinTheTimeout) {
    TLocalHttpServer server([](const std::string&) { return NeverAnswer(); });
    TChessboard::CLiChess client(server.Origin());
    // Both limits lie far below the 3 seconds allowed at the end, since the test waits them out
    // twice: once in Fetch and once in the query.
    client.SetTimeouts(200, 250);
    const auto start = std::chrono::steady_clock::now();
    const TNewsFetchResult page = client.Fetch("standard?fen=" + kKey);
    EXPECT_FALSE(page.m_bOk);
    EXPECT_FALSE(page.m_error.empty());
    TLiChessAnswerMap map;
    EXPECT_EQ(RunQuery(client, map), 0);
    // at() throws when the key is missing, so this also proves that a failed connection leaves an
    // entry behind.
    EXPECT_EQ(*map.at(kKey), LiChessPlaceholderAnswer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3 * kSanitizerSlowdown));
}

TEST(LiChessAnswer, StopRequestEndsARequestThatRuns) {
    TLocalHttpServer server([](const std::string&) { return NeverAnswer(); });
    TChessboard::CLiChess client(server.Origin());
    // The second limit of 20 seconds lies well beyond the 3 seconds checked below, so a quick end
    // must come from the stop and not from a timeout.
    client.SetTimeouts(1000, 20000);
    std::thread stopper([&] {
        // Gives Fetch time to start waiting for the server. Should the stop still come first,
        // Fetch is refused with the same "stopped" text.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.RequestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    const TNewsFetchResult page = client.Fetch("standard?fen=" + kKey);
    // The thread uses client by reference and must be joined before either goes out of scope;
    // destroying a thread that is still joinable ends the program.
    stopper.join();
    EXPECT_FALSE(page.m_bOk);
    EXPECT_EQ(page.m_error, "stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3 * kSanitizerSlowdown));
    // Refused until the stop is cleared.
    EXPECT_EQ(client.Fetch("x").m_error, "stopped");
}

// A bare host gets https, a closing slash is dropped and a port is kept. Other schemes, a path or
// a user name leave the client without a connection instead of being trimmed to something usable.
TEST(HttpConnect, ServerSettingsAndTheirOrigins) {
    const struct {
        const char* setting;
        const char* origin; // empty: no connection
    } cases[] = {
        {"tablebase.lichess.ovh", "https://tablebase.lichess.ovh"},
        {"https://tablebase.lichess.ovh/", "https://tablebase.lichess.ovh"},
        {"http://127.0.0.1:8080", ""}, // plain HTTP needs its own setting
        {"127.0.0.1:8080", "https://127.0.0.1:8080"},
        {"", ""},
        {"ftp://tablebase.lichess.ovh", ""},
        {"file:///etc/passwd", ""},
        {"host/with/path", ""},
        {"user@host", ""},
    };
    for (const auto& c : cases) {
        TChessboard::CLiChess client(c.setting);
        EXPECT_EQ(client.ServerOrigin(), c.origin) << c.setting;
        // *c.origin is the first character, which is 0 for the empty text, so a connection is
        // expected exactly where an origin is.
        EXPECT_EQ(client.IsConnected(), *c.origin != 0) << c.setting;
    }
}

TEST(HttpConnect, NoConnectionOrAnUnsafePathSendsNothing) {
    TLocalHttpServer server([](const std::string&) { return JsonOk(Position("win", "5", "1", kOneMove)); });
    TChessboard::CLiChess unconnected("");
    // Without a connection the calls give an empty page and a default answer instead of throwing.
    EXPECT_EQ(unconnected.GetHTMLPage("standard?fen=" + kKey), "");
    EXPECT_EQ(unconnected.Query(kKey), TLiChessAnswer{});

    TChessboard::CLiChess client(server.Origin());
    EXPECT_EQ(client.GetHTMLPage("a b"), "");
    // A line end in the path would close the request line early and let the rest pass as a header;
    // a blank would split the path in two.
    EXPECT_EQ(client.GetHTMLPage("a\r\nHost: elsewhere"), "");
    // Query puts its argument into the path as it stands, so it needs the underscore form of the
    // key; a FEN with blanks is turned away.
    EXPECT_EQ(client.Query("8/8 w"), TLiChessAnswer{});
    // The results above could also come from failed requests. The count proves that nothing left
    // the client.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpConnect, BodyOfManyBlocksArrivesWhole) {
    // 300 KiB is too much for a single small read, yet below the size cap, which the 1100 KiB row
    // in the answer table exceeds.
    const std::string body(300 * 1024, 'x');
    TLocalHttpServer server([&](const std::string&) { return JsonOk(body); });
    TChessboard::CLiChess client(server.Origin());
    EXPECT_EQ(client.GetHTMLPage("page"), body);
}

TEST(HttpConnect, AnErrorStatusGivesTheBodyThatCame) {
    TLocalHttpServer server([](const std::string&) { return HttpReply(404, "not here"); });
    TChessboard::CLiChess client(server.Origin());
    // GetHTMLPage hands over the body whatever the status; Fetch is the call that tells an error
    // page from a good one. A caller of GetHTMLPage must judge the text itself.
    EXPECT_EQ(client.GetHTMLPage("page"), "not here");
    const TNewsFetchResult page = client.Fetch("page");
    EXPECT_FALSE(page.m_bOk);
    EXPECT_EQ(page.m_error, "HTTP status 404");
}

TEST(HttpConnect, TestsCannotReachTheOutsideService) {
    // The proxies of this process point at a closed local port.
    TChessboard::CLiChess client(kDefaultLichessHost);
    client.SetTimeouts(1000, 2000);
    const auto start = std::chrono::steady_clock::now();
    const TNewsFetchResult page = client.Fetch("standard?fen=" + kKey);
    EXPECT_FALSE(page.m_bOk);
    // A status of 0 means that no HTTP response came at all. An error status would also clear
    // m_bOk, so m_bOk alone would not show that nothing was reached.
    EXPECT_EQ(page.m_nHttpStatus, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3 * kSanitizerSlowdown));
}
