// Text form of one sort indication ("~2.Qd1-h5+").
#pragma once

#include <string>

struct TSortIndication;

std::string SortIndicationToText(const TSortIndication& item);
