// Empty form of the bounded refutation search: White always keeps a try,
// so no reply is ever ended by a probe.
#include "search/reply_services.h"

namespace reply_services {

uint8_t FindMateWhiteBounded(TChessboard&, uint16_t) { return 0; }

} // namespace reply_services
