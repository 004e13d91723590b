// libFuzzer entry for the STPK reader: any input gives a pack or a StpkError.
// Seed it with packs from `vardant-ocr-tool stpk build` (the build puts raw
// and compressed ones in fuzz_stpk_corpus/).
#include "client/ocr/stpk.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vardant::ocr::parse_stpk(std::span<const std::uint8_t>(data, size));
    } catch (const vardant::ocr::StpkError&) {
    }
    return 0;
}
