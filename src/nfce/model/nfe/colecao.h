// TColecao: the owning list behind every repeated group of the note tree (items, payments,
// referenced documents, volumes, ...).
//
// The list creates its entries itself (New/Add), owns them and frees them; a pointer returned by
// New or GetItem stays valid until that entry is deleted, replaced or the list is cleared, even
// while other entries are appended. Copying a list copies every entry (no entry is ever shared
// between two trees).
#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace corvane::nfce {

template <typename T>
class TColecao
{
public:
    TColecao() = default;
    TColecao(const TColecao &other) { copyFrom(other); }
    TColecao &operator=(const TColecao &other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    TColecao(TColecao &&) noexcept = default;
    TColecao &operator=(TColecao &&) noexcept = default;

    // A new entry with its defaults, appended and returned.
    T *New()
    {
        m_items.push_back(std::make_unique<T>());
        return m_items.back().get();
    }
    T *Add() { return New(); }

    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    // The entry at a zero-based index; nullptr outside the list.
    T *GetItem(int index) const
    {
        return (index < 0 || index >= Count()) ? nullptr : m_items[std::size_t(index)].get();
    }
    T *Items(int index) const { return GetItem(index); }
    T *operator[](int index) const { return GetItem(index); }

    // Puts a copy of `item` at an index, freeing the entry it replaces; ignored outside the list.
    void SetItem(int index, const T &item)
    {
        if (index >= 0 && index < Count())
            m_items[std::size_t(index)] = std::make_unique<T>(item);
    }

    void Clear() { m_items.clear(); }
    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            m_items.erase(m_items.begin() + index);
    }

    // Empties this list and appends a copy of every entry of the source.
    void Assign(const TColecao &source) { copyFrom(source); }

    // Iteration over the entries (as references), in order.
    class const_iterator
    {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(Inner it) : m_it(it) {}
        T &operator*() const { return **m_it; }
        T *operator->() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }

    private:
        Inner m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    void copyFrom(const TColecao &other)
    {
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(other.m_items.size());
        for (const auto &item : other.m_items)
            copy.push_back(std::make_unique<T>(*item));
        m_items = std::move(copy);
    }

    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace corvane::nfce
