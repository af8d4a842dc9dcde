#pragma once
// The statistics screen of main-menu S (with the due-first order on): two pages, the days
// ahead with the question counts and the recall by month, then the hardest questions and the
// review calendar.

#include "app/app.h"

namespace sk {

void runStatisticsScreen(App& app);

}  // namespace sk
