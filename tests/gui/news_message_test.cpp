/*
 * Writes settings with a missing, empty, http or user@ host to one ini file and expects each start
 * to be refused, with no window event.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "gui/app_news.h"

namespace fs = std::filesystem;

// Only settings without a usable host: no test may reach the network.
TEST(NewsMessage, NoFetchWithoutAnHttpsHost) {
    // The process id keeps test processes running at once from overwriting each other's file.
    const fs::path ini =
        fs::temp_directory_path() / ("quorvane_news_" + std::to_string(::getpid()) + ".ini");
    THeadlessWindowHost host;
    for (const char* text :
         {"", "[chess]\nNewsHost=\n", "[chess]\nNewsHost=http://news.example.com\n",
          "[chess]\nNewsHost=user@news.example.com\n"}) {
        // The temporary stream truncates the previous text and closes at the semicolon, so the
        // settings are flushed before StartNewsMessage gets the path.
        std::ofstream(ini, std::ios::binary) << text;
        TNewsFetch fetch;
        EXPECT_FALSE(StartNewsMessage(fetch, host, ini)) << text;
        EXPECT_TRUE(fetch.Finished());
    }
    fs::remove(ini);
    EXPECT_TRUE(host.Events().empty());
}
