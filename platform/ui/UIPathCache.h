// A resource a widget loads by path (not for game code): loaded on first use and again whenever
// the path changes; an empty path loads nothing. The loaders log their own failures, so each
// path is tried, and reported, once.
#pragma once

#include <string>
#include <string_view>

namespace dv::uicache {

template <class T> class PathCache {
public:
    // True when Get would load: nothing tried yet, or `path` differs from the one tried.
    bool Stale(const std::string& path) const { return !m_tried || m_path != path; }

    // The resource at `path`, loaded with `load(std::string_view)` when Stale; nullptr when
    // `path` is empty or the load failed.
    template <class Load> T* Get(const std::string& path, Load&& load) {
        if (Stale(path)) {
            m_tried = true;
            m_path = path;
            m_value = path.empty() ? nullptr : load(std::string_view(path));
        }
        return m_value;
    }
    // What the last Get gave.
    T* Loaded() const { return m_value; }

private:
    T* m_value = nullptr;
    std::string m_path;
    bool m_tried = false;
};

} // namespace dv::uicache
