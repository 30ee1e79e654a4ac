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
    std::vector<std::string> Keys;
    for (const ListingEntry& E : List) {
        Keys.push_back(E.Name + '#' + E.Extra);
    }
    return Keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider Input(Data, Size);
    const int Options =
        Input.ConsumeBool() ? Input.ConsumeIntegralInRange(0, 31) : Input.ConsumeIntegral<int>();
    // 0: files only, 1: directories only, 2: both.
    const int Kinds = Input.ConsumeIntegralInRange(0, 2);
    std::vector<ListingEntry> List;
    // The tree takes quadratic time on ordered input; a few hundred entries
    // cover every shape.
    while (Input.remaining_bytes() > 0 && List.size() < 300) {
        ListingEntry E;
        E.Name = Input.ConsumeRandomLengthString(6);
        E.Time = Input.ConsumeBool() ? Input.ConsumeIntegralInRange(-2, 2)
                                     : Input.ConsumeIntegral<std::int32_t>();
        E.Attr = Input.ConsumeIntegral<std::uint8_t>();
        if (Kinds == 0) {
            E.Attr &= ~kDirectoryAttr;
        } else if (Kinds == 1) {
            E.Attr |= kDirectoryAttr;
        }
        E.Size = static_cast<std::uint32_t>(List.size());
        E.Extra = std::to_string(List.size());
        List.push_back(E);
    }

    const std::vector<ListingEntry> Exact = OrderListingExact(List, Options);
    if (Exact.size() != List.size()) {
        abort();
    }
    if (FastOrderApplies(List, Options) && Keys(OrderListingFast(List, Options)) != Keys(Exact)) {
        abort();
    }
    const std::vector<ListingEntry> Chosen = OrderListing(List, Options);
    if (Options == 0 || Options == ldDirsOnly) {
        if (Keys(Chosen) != Keys(List)) {
            abort();
        }
    } else if (Keys(Chosen) != Keys(Exact)) {
        abort();
    }
    return 0;
}
