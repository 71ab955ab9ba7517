// The news message shown once at start: the first line of the maker's news
// file that is newer than the last one shown here and applies to this
// release. The file's lines are "id;release filter;reserved;text", with
// "//" comment lines. No Qt here: the box goes through the window host.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/news_fetch.h"
#include "platform/window_host.h"

// The message id when the line's message was shown, else 0.
int ProcessNewsLine(std::string_view line, int lastId, TWindowHost& host,
                    const std::string& hostName);

// Shows at most one message of the page and stores its id as
// "LastProcessedMsgId" in the settings file.
void ProcessNewsText(std::string_view pageText, TWindowHost& host, const std::string& hostName,
                     const std::filesystem::path& optionsIniPath);

// The release filter applies to this release ("*", "ANY", "ALL" or a
// version 7.7.0 or later).
bool NewsFilterApplies(std::string_view upperFilter);

// Starts fetching the news file of the host named in the settings file (key
// "NewsHost"); its page goes through ProcessNewsText on the GUI thread.
// False when nothing is fetched (no host set, or a host that is refused).
bool StartNewsMessage(TNewsFetch& fetch, TWindowHost& host,
                      const std::filesystem::path& optionsIniPath);
