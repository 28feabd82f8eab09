// Every effect kind and the runner, for callers that queue animations.
#pragma once
#include "fx/effect.h"
#include "fx/effect_move.h"
#include "fx/effect_proc.h"
#include "fx/effect_transform.h"
#include "fx/effect_ui.h"
