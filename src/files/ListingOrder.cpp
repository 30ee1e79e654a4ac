#include "files/ListingOrder.h"

#include "text/StringHelpers.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool Has(int Options, int Bit) {
    return (Options & Bit) > 0;
}

bool IsDir(const ListingEntry& Entry) {
    return (Entry.Attr & kDirectoryAttr) != 0;
}

bool NameLess(const ListingEntry& A, const ListingEntry& B) {
    return CompareNames(A.Name, B.Name) < 0;
}

bool EarlierThan(const ListingEntry& A, const ListingEntry& B) {
    return A.Time < B.Time || (A.Time == B.Time && NameLess(A, B));
}

// Whether a new entry E goes to the before side of N in the sorting tree.
// Equal keys go after, so equal entries keep the system's order; descending
// flips only the comparisons within one kind.
bool GoesBefore(const ListingEntry& E, const ListingEntry& N, int Options) {
    const bool eDir = IsDir(E);
    const bool nDir = IsDir(N);
    if (Has(Options, ldDirsFirst) && eDir && !nDir) {
        return true;
    }
    if (eDir != nDir) {
        return false;
    }
    bool before = false;
    if (eDir) {
        before = NameLess(E, N);
    } else if (Has(Options, ldByDate) && EarlierThan(E, N)) {
        before = true;
    } else if (Has(Options, ldByName)) {
        before = NameLess(E, N);
    }
    return Has(Options, ldDescending) ? !before : before;
}

} // namespace

int CompareNames(const std::string& A, const std::string& B) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(UpperAscii(A[i]));
        const auto b = static_cast<unsigned char>(UpperAscii(B[i]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (A.size() == B.size()) {
        return 0;
    }
    return A.size() < B.size() ? -1 : 1;
}

std::vector<ListingEntry> OrderListing(std::vector<ListingEntry> Entries, int Options) {
    if (Options == 0 || Options == ldDirsOnly) {
        return Entries;
    }
    if (FastOrderApplies(Entries, Options)) {
        return OrderListingFast(std::move(Entries), Options);
    }
    return OrderListingExact(std::move(Entries), Options);
}

std::vector<ListingEntry> OrderListingExact(std::vector<ListingEntry> Entries, int Options) {
    // Children as indices; a degenerate tree is as deep as the listing is
    // long, which is why neither the insertion nor the walk recurses.
    std::vector<std::size_t> before(Entries.size(), kNone);
    std::vector<std::size_t> after(Entries.size(), kNone);
    const std::size_t root = Entries.empty() ? kNone : 0;
    for (std::size_t i = 1; i < Entries.size(); ++i) {
        std::size_t node = root;
        for (;;) {
            std::vector<std::size_t>& side =
                GoesBefore(Entries[i], Entries[node], Options) ? before : after;
            if (side[node] == kNone) {
                side[node] = i;
                break;
            }
            node = side[node];
        }
    }

    std::vector<ListingEntry> result;
    result.reserve(Entries.size());
    std::vector<std::size_t> pending;
    std::size_t node = root;
    while (node != kNone || !pending.empty()) {
        while (node != kNone) {
            pending.push_back(node);
            node = before[node];
        }
        node = pending.back();
        pending.pop_back();
        result.push_back(std::move(Entries[node]));
        node = after[node];
    }
    return result;
}

bool FastOrderApplies(const std::vector<ListingEntry>& Entries, int Options) {
    bool anyDir = false;
    std::size_t files = 0;
    for (const ListingEntry& entry : Entries) {
        if (IsDir(entry)) {
            anyDir = true;
        } else {
            ++files;
        }
    }
    // Without ldDirsFirst a directory and a file always go after each other.
    if (anyDir && files > 0 && !Has(Options, ldDirsFirst)) {
        return false;
    }
    // By date and by name together, a later file with a smaller name and an
    // earlier one with a larger name each go before the other.
    return !(files > 1 && Has(Options, ldByDate) && Has(Options, ldByName));
}

std::vector<ListingEntry> OrderListingFast(std::vector<ListingEntry> Entries, int Options) {
    // Sorted as positions: the sorts then move numbers instead of entries,
    // and one comparison type serves every sort, so the program carries one
    // copy of the sorting code instead of one per comparison.
    struct PositionLess {
        const std::vector<ListingEntry>* Entries;
        bool ByDate;
        bool operator()(std::size_t A, std::size_t B) const {
            const ListingEntry& a = (*Entries)[A];
            const ListingEntry& b = (*Entries)[B];
            return ByDate ? EarlierThan(a, b) : NameLess(a, b);
        }
    };
    std::vector<std::size_t> order(Entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto dirsEnd = std::stable_partition(
        order.begin(), order.end(), [&Entries](std::size_t I) { return IsDir(Entries[I]); });
    std::stable_sort(order.begin(), dirsEnd, PositionLess{&Entries, false});
    if (Has(Options, ldByDate)) {
        std::stable_sort(dirsEnd, order.end(), PositionLess{&Entries, true});
    } else if (Has(Options, ldByName)) {
        std::stable_sort(dirsEnd, order.end(), PositionLess{&Entries, false});
    }
    // Reversed, equal keys go to the before side, so the tree lists them last
    // found first: the exact reverse of the ascending order.
    if (Has(Options, ldDescending)) {
        std::reverse(order.begin(), dirsEnd);
        std::reverse(dirsEnd, order.end());
    }
    std::vector<ListingEntry> result;
    result.reserve(Entries.size());
    for (const std::size_t position : order)
        result.push_back(std::move(Entries[position]));
    return result;
}
