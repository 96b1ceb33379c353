#pragma once

#include "modulesession.h"

// The session's link and protocol, for the tests and the bench, which feed
// reports and look at the exchange itself. Front ends never include this.
struct SessionInternals {
    static DeviceLink &link(ModuleSession &session) { return session.m_link; }
    static DeviceProtocol &protocol(ModuleSession &session) { return session.m_protocol; }
};
