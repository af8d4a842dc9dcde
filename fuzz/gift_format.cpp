// The GIFT reader on any file: what it accepts lays out into records the editor would accept,
// and survives export and import again (see exchange_check.h).

#include "exchange_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sk::fuzz::checkExchangeReader(sk::ExchangeFormat::gift, data, size);
    return 0;
}
