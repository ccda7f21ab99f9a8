// The benchmark groups, registered by main before the run.
#pragma once

void RegisterComposeBenchmarks();
void RegisterTickBenchmarks();
void RegisterPresentBenchmarks();
