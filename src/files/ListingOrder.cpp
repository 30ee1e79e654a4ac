#include "files/ListingOrder.h"

#include "text/StringHelpers.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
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
    const bool EDir = IsDir(E);
    const bool NDir = IsDir(N);
    if (Has(Options, ldDirsFirst) && EDir && !NDir) {
        return true;
    }
    if (EDir != NDir) {
        return false;
    }
    bool Before = false;
    if (EDir) {
        Before = NameLess(E, N);
    } else if (Has(Options, ldByDate) && EarlierThan(E, N)) {
        Before = true;
    } else if (Has(Options, ldByName)) {
        Before = NameLess(E, N);
    }
    return Has(Options, ldDescending) ? !Before : Before;
}

} // namespace

int CompareNames(const std::string& A, const std::string& B) {
    const std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        const auto AChar = static_cast<unsigned char>(UpperAscii(A[I]));
        const auto BChar = static_cast<unsigned char>(UpperAscii(B[I]));
        if (AChar != BChar) {
            return AChar < BChar ? -1 : 1;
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
    std::vector<std::size_t> Before(Entries.size(), kNone);
    std::vector<std::size_t> After(Entries.size(), kNone);
    const std::size_t Root = Entries.empty() ? kNone : 0;
    for (std::size_t I = 1; I < Entries.size(); ++I) {
        std::size_t Node = Root;
        for (;;) {
            std::vector<std::size_t>& Side =
                GoesBefore(Entries[I], Entries[Node], Options) ? Before : After;
            if (Side[Node] == kNone) {
                Side[Node] = I;
                break;
            }
            Node = Side[Node];
        }
    }

    std::vector<ListingEntry> Result;
    Result.reserve(Entries.size());
    std::vector<std::size_t> Pending;
    std::size_t Node = Root;
    while (Node != kNone || !Pending.empty()) {
        while (Node != kNone) {
            Pending.push_back(Node);
            Node = Before[Node];
        }
        Node = Pending.back();
        Pending.pop_back();
        Result.push_back(std::move(Entries[Node]));
        Node = After[Node];
    }
    return Result;
}

bool FastOrderApplies(const std::vector<ListingEntry>& Entries, int Options) {
    bool AnyDir = false;
    std::size_t Files = 0;
    for (const ListingEntry& Entry : Entries) {
        if (IsDir(Entry)) {
            AnyDir = true;
        } else {
            ++Files;
        }
    }
    // Without ldDirsFirst a directory and a file always go after each other.
    if (AnyDir && Files > 0 && !Has(Options, ldDirsFirst)) {
        return false;
    }
    // By date and by name together, a later file with a smaller name and an
    // earlier one with a larger name each go before the other.
    return !(Files > 1 && Has(Options, ldByDate) && Has(Options, ldByName));
}

std::vector<ListingEntry> OrderListingFast(std::vector<ListingEntry> Entries, int Options) {
    // Sorted as positions: the sorts then move numbers instead of entries,
    // and one comparison type serves every sort, so the program carries one
    // copy of the sorting code instead of one per comparison.
    struct PositionLess {
        const std::vector<ListingEntry>* Entries;
        bool ByDate;
        bool operator()(std::size_t A, std::size_t B) const {
            const ListingEntry& AEntry = (*Entries)[A];
            const ListingEntry& BEntry = (*Entries)[B];
            return ByDate ? EarlierThan(AEntry, BEntry) : NameLess(AEntry, BEntry);
        }
    };
    std::vector<std::size_t> Order(Entries.size());
    std::iota(Order.begin(), Order.end(), std::size_t{0});
    const auto DirsEnd = std::stable_partition(
        Order.begin(), Order.end(), [&Entries](std::size_t I) { return IsDir(Entries[I]); });
    std::stable_sort(Order.begin(), DirsEnd, PositionLess{&Entries, false});
    if (Has(Options, ldByDate)) {
        std::stable_sort(DirsEnd, Order.end(), PositionLess{&Entries, true});
    } else if (Has(Options, ldByName)) {
        std::stable_sort(DirsEnd, Order.end(), PositionLess{&Entries, false});
    }
    // Reversed, equal keys go to the before side, so the tree lists them last
    // found first: the exact reverse of the ascending order.
    if (Has(Options, ldDescending)) {
        std::reverse(Order.begin(), DirsEnd);
        std::reverse(DirsEnd, Order.end());
    }
    std::vector<ListingEntry> Result;
    Result.reserve(Entries.size());
    for (const std::size_t Position : Order)
        Result.push_back(std::move(Entries[Position]));
    return Result;
}
