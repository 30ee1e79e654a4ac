// The sorting tree against the stable sort wherever the sort applies, and the
// entry point against the tree for every sorted listing.
#include "files/ListingOrder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Entries are told apart by Extra, which holds the order of discovery.
std::vector<std::string> Keys(const std::vector<ListingEntry>& List) {
    std::vector<std::string> keys;
    for (const ListingEntry& e : List) {
        keys.push_back(e.Name + '#' + e.Extra);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const int options =
        input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 31) : input.ConsumeIntegral<int>();
    // 0: files only, 1: directories only, 2: both.
    const int kinds = input.ConsumeIntegralInRange(0, 2);
    std::vector<ListingEntry> list;
    // The tree takes quadratic time on ordered input; a few hundred entries
    // cover every shape.
    while (input.remaining_bytes() > 0 && list.size() < 300) {
        ListingEntry e;
        e.Name = input.ConsumeRandomLengthString(6);
        e.Time = input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 2)
                                     : input.ConsumeIntegral<std::int32_t>();
        e.Attr = input.ConsumeIntegral<std::uint8_t>();
        if (kinds == 0) {
            e.Attr &= ~kDirectoryAttr;
        } else if (kinds == 1) {
            e.Attr |= kDirectoryAttr;
        }
        e.Size = static_cast<std::uint32_t>(list.size());
        e.Extra = std::to_string(list.size());
        list.push_back(e);
    }

    const std::vector<ListingEntry> exact = OrderListingExact(list, options);
    if (exact.size() != list.size()) {
        abort();
    }
    if (FastOrderApplies(list, options) && Keys(OrderListingFast(list, options)) != Keys(exact)) {
        abort();
    }
    const std::vector<ListingEntry> chosen = OrderListing(list, options);
    if (options == 0 || options == ldDirsOnly) {
        if (Keys(chosen) != Keys(list)) {
            abort();
        }
    } else if (Keys(chosen) != Keys(exact)) {
        abort();
    }
    return 0;
}
