#pragma once

// Packages built around a fuzzed part, so that mutations reach the XML or stream inside
// instead of breaking the container (the zip and OLE readers have targets of their own).

#include "fuzz/FuzzInput.h"
#include "support/DocumentFixtures.h"

#include <glib.h>

namespace quorrel::fuzz {

// libgsf reports every damaged stream on standard error through GLib; in a fuzz run that is
// only noise around the reports that matter.
inline void quietGlib() {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

} // namespace quorrel::fuzz
