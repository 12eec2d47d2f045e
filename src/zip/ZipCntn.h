#pragma once
// The reader's own containers: an object list that may own its items, and a sorted list that
// places each item by binary search and treats equal keys as its duplicates mode says.
// (Nothing in the program streams these lists, so they carry no class registry.)
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace sorvel {

SORVEL_EXCEPTION(EListError, Exception);

[[noreturn]] void RaiseIndexError(long long index);

template <typename T>
class TObjectList {
public:
    TObjectList() = default;
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    virtual ~TObjectList() { FreeAll(); }

    bool OwnsObjects = true;

    int Count() const { return static_cast<int>(items_.size()); }
    T* Get(int index) const
    {
        if (index < 0 || index >= Count()) RaiseIndexError(index);
        return items_[static_cast<size_t>(index)];
    }
    T* operator[](int index) const { return Get(index); }
    virtual int Add(T* item)
    {
        items_.push_back(item);
        return Count() - 1;
    }
    virtual void Insert(int index, T* item)
    {
        if (index < 0 || index > Count()) RaiseIndexError(index);
        items_.insert(items_.begin() + index, item);
    }
    // Forgets the items without freeing them.
    void Clear() { items_.clear(); }
    virtual int IndexOf(T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<size_t>(i)] == item) return i;
        return -1;
    }
    T* First() const { return Get(0); }
    T* Last() const { return Get(Count() - 1); }
    // The item after (forward) or before item; nullptr at the ends; first or last for nullptr.
    T* Neighbour(T* item, bool forward) const
    {
        if (!item) return Count() ? (forward ? First() : Last()) : nullptr;
        const int i = IndexOf(item);
        if (i < 0) throw EListError("tObject not in item list");
        const int j = forward ? i + 1 : i - 1;
        return (j < 0 || j >= Count()) ? nullptr : items_[static_cast<size_t>(j)];
    }

protected:
    void FreeAll()
    {
        if (OwnsObjects)
            for (T* item : items_) delete item;
        items_.clear();
    }
    std::vector<T*> items_;
};

enum class TDuplicates { Ignore = 0, Accept = 1, Error = 2 };

template <typename T>
class TSortedObjectList : public TObjectList<T> {
public:
    explicit TSortedObjectList(TDuplicates duplicates) : duplicates_(duplicates) {}

    // Compares two items' keys: < 0 when a goes before b.
    virtual int Compare(const T* a, const T* b) const = 0;

    // Binary search for key; true when an equal item exists. index: where key belongs (before
    // its equals when duplicates are accepted).
    bool Find(const T* key, int& index) const
    {
        int low = 0, high = this->Count() - 1;
        bool found = false;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const int c = Compare(this->items_[static_cast<size_t>(mid)], key);
            if (c < 0) {
                low = mid + 1;
            } else {
                high = mid - 1;
                if (c == 0) {
                    found = true;
                    if (duplicates_ != TDuplicates::Accept) low = mid;
                }
            }
        }
        index = low;
        return found;
    }
    // Adds item at its sorted place; -1 when ignored as a duplicate.
    int Add(T* item) override
    {
        int index = 0;
        if (Find(item, index)) {
            if (duplicates_ == TDuplicates::Ignore) return -1;
            if (duplicates_ == TDuplicates::Error) throw EListError("Duplicate Object index");
        }
        this->items_.insert(this->items_.begin() + index, item);
        return index;
    }
    void Insert(int, T* item) override { Add(item); }
    int IndexOf(T* item) const override
    {
        int index = 0;
        return Find(item, index) ? index : -1;
    }

private:
    TDuplicates duplicates_;
};

}  // namespace sorvel
