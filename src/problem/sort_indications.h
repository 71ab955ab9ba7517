// Sort indications: hints that put given White moves first when candidate
// moves are ordered, read from and written to problem texts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "problem/tags_variants.h"

// One item such as '1. Qd1-h5', '~Nf3', '2.e4*', 'e7-e8Q++' or '0-0'.
struct TSortIndication {
    uint8_t m_nPiece = 0;       // piece code with the White bit, 0 none
    uint8_t m_nFrom = 255;      // 255 none
    uint8_t m_nTo = 255;
    uint8_t m_nCapture = 255;   // 1 ':', 0 '>' or castling, 255 '-' or none
    uint8_t m_nCheck = 0;       // 1 "+", 2 "++"
    uint8_t m_nPromotion = 0;   // piece kind, 0 none
    int16_t m_shMoveNumber = 0; // 0 unnumbered
    uint8_t m_bNegated = 0;
    uint8_t m_bStarred = 0;
    const TProblemVariant* m_pSourceVariant = nullptr;
    uint64_t m_nFromText = 0;   // 1 read from text, 0 taken from a variant
    std::string m_sPositionText; // FEN placement the item is tied to
};
// The record's name where the texts call it a sort indication.
using SortIndication = TSortIndication;

class TSortIndications {
public:
    std::map<int16_t, std::vector<TSortIndication>> m_mapByMove;
    std::set<TProblemVariant, TVariantNameLess> m_variants; // also m_mapSecond
    uint8_t m_bHasUnnumbered = 0;       // also m_bAnyMoveItem
    uint8_t m_nMaxLetters = 0; // also m_nMaxPatternLetters

    TSortIndications() = default;
    TSortIndications(const TSortIndications& other);
    TSortIndications& operator=(const TSortIndications& other);
    ~TSortIndications() = default;

    uint8_t HasUnnumberedIndications() const { return m_bHasUnnumbered; }
    uint8_t GetMostPositionLetters() const { return m_nMaxLetters; }

    // Registers the White moves of the variant as indications that refer to
    // the stored copy of it. Errors of ParseSortIndication pass through.
    void AddVariant(const TProblemVariant& variant);
    // Appends a copy of the item under its move number (InsertSortIndication).
    void Add(const TSortIndication& item);

    void DestroyIndicationMap() { m_mapByMove.clear(); }
    void DestroyVariantSet();
};

// Fills the item from one item text. False for an empty text (the item is
// left untouched). Throws a std::string with the message on error.
bool ParseSortIndication(TSortIndication& item, std::string_view text);

// Replaces the indications by move number with the items of the text. On
// error the indications are left exactly as before and the message (a
// std::string) is thrown again.
void ParseSortIndications(TSortIndications& indications, std::string_view text);

// All items in ascending order of move number, joined by "; ".
std::string SortIndicationsToText(const TSortIndications& indications);

// Parses any byte string as a sort-indication text without ever throwing:
// true with the text written back, false with the error message.
bool TryParseSortIndicationText(std::string_view text, std::string& result);
