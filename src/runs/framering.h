#pragma once

#include "runframe.h"

#include <algorithm>
#include <vector>

// The last `capacity` frames, oldest first; storage is taken once, so a
// frame in costs a copy and no allocation. Thread of its owner.
class FrameRing
{
public:
    explicit FrameRing(int capacity = 0) { reset(capacity); }

    void reset(int capacity)
    {
        m_frames.assign(std::size_t(capacity > 0 ? capacity : 0), RunFrame{});
        m_next = 0;
        m_size = 0;
    }
    void clear()
    {
        m_next = 0;
        m_size = 0;
    }
    void push(const RunFrame &frame)
    {
        if (m_frames.empty())
            return;
        m_frames[m_next] = frame;
        m_next = m_next + 1 == m_frames.size() ? 0 : m_next + 1;
        if (m_size < m_frames.size())
            ++m_size;
    }
    int size() const { return int(m_size); }
    int capacity() const { return int(m_frames.size()); }
    // Appends the frames held, oldest first.
    void appendTo(std::vector<RunFrame> &out) const
    {
        const std::size_t first =
            (m_next + m_frames.size() - m_size) % std::max<std::size_t>(1, m_frames.size());
        for (std::size_t i = 0; i < m_size; ++i)
            out.push_back(m_frames[(first + i) % m_frames.size()]);
    }

private:
    std::vector<RunFrame> m_frames;
    std::size_t m_next = 0;
    std::size_t m_size = 0;
};
