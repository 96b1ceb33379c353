#pragma once

#include "reviewreader.h"
#include "samplestore.h"

// Fills a point store from the reader, on the thread that reads.
class StoreSink : public ReviewSink
{
public:
    explicit StoreSink(SampleStore &store) : m_store(store) {}
    void append(double x, const std::array<double, ReviewLine::LineCount> &values) override
    {
        m_store.append(x, values);
    }

private:
    SampleStore &m_store;
};
