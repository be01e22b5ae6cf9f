#pragma once
#include "system/QORList.h"

class QORGeoBorehole;

/// The rock-mesh extractor's boreholes: a 1-based list of pointers that it owns (the
/// list itself frees nothing).
using QORListPOfGeoBorehole = QORList<QORGeoBorehole*>;
