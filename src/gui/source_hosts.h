// Hosts of the problem databases and sites that source references and
// position look-ups open. They are configuration: whoever distributes the
// program may change them. A site without a host here gets no link; its
// references stay plain text.
#pragma once

inline constexpr const char* kYacpdbHost = "www.yacpdb.org";
inline constexpr const char* kPdbHost = "pdb.dieschwalbe.de";
inline constexpr const char* kMesonHost = "www.bstephen.me.uk";
inline constexpr const char* kProblemSearchSiteHost = "";
inline constexpr const char* kCompetitionSiteHost = "";
inline constexpr const char* kCommentSiteHost = "";
