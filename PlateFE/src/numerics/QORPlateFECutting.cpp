#include "PlateFE/src/numerics/QORPlateFECutting.h"

QORPlateFECutting::~QORPlateFECutting() = default;
