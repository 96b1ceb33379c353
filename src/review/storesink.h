#pragma once

#include "reviewreader.h"
#include "samplestore.h"

// Fills the chart's point store from the reader, on the reader's thread.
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
