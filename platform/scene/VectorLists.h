// Growable lists of vectors, texture points, singles and integers, as the scene objects store them.
#pragma once

#include "platform/scene/VectorGeometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gls {

template <class T> class TBaseList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    void SetCount(int n) { items_.resize(n > 0 ? n : 0); }
    // Room for n items without a new allocation (a hint; the count stays).
    void Reserve(int n) { items_.reserve(n > 0 ? static_cast<size_t>(n) : 0); }
    int Add(const T& item) {
        items_.push_back(item);
        return Count() - 1;
    }
    void Insert(int index, const T& item) { items_.insert(items_.begin() + index, item); }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Exchange(int a, int b) { std::swap(items_[a], items_[b]); }
    void Clear() { items_.clear(); }
    void Reverse() { std::reverse(items_.begin(), items_.end()); }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    T& Last() { return items_.back(); }
    const T& Last() const { return items_.back(); }
    const T* List() const { return items_.data(); }
    T* List() { return items_.data(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const TBaseList&) const = default;

protected:
    std::vector<T> items_;
};

class TAffineVectorList : public TBaseList<TAffineVector> {
public:
    using TBaseList::Add;
    int Add(float x, float y, float z) { return Add(TAffineVector{x, y, z}); }
    void Translate(const TAffineVector& delta) {
        for (auto& v : items_)
            v += delta;
    }
    void Scale(float factor) {
        for (auto& v : items_)
            v = v * factor;
    }
    void Normalize() {
        for (auto& v : items_)
            v = VectorNormalize(v);
    }
    // Sum of the vectors divided by their number; zero for an empty list.
    TAffineVector Centroid() const;
    // Smallest and largest X, Y, Z; both zero for an empty list.
    void GetExtents(TAffineVector& min, TAffineVector& max) const;
};

class TVectorList : public TBaseList<TVector> {};
class TTexPointList : public TBaseList<TTexPoint> {};
class TSingleList : public TBaseList<float> {};
class TIntegerList : public TBaseList<int32_t> {};

inline TAffineVector TAffineVectorList::Centroid() const {
    TAffineVector s;
    for (const auto& v : items_)
        s += v;
    return items_.empty() ? s : s * (1.0f / static_cast<float>(items_.size()));
}

inline void TAffineVectorList::GetExtents(TAffineVector& min, TAffineVector& max) const {
    min = max = items_.empty() ? TAffineVector{} : items_[0];
    for (const auto& v : items_)
        for (int i = 0; i < 3; ++i) {
            if (v[i] < min[i]) min[i] = v[i];
            if (v[i] > max[i]) max[i] = v[i];
        }
}

} // namespace gls
