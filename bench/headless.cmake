# The headless runner's per-frame fingerprint lines.
tarn_add_bench(fingerprint_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/fingerprint_bench.cpp
  LIBS tarn_features)
