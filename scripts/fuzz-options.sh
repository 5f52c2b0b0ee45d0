# What scripts/fuzz.sh and scripts/fuzz-coverage.sh share (sourced by both):
# the longest input that a fuzz run makes or reads. A corpus file longer
# than this is cut to it when a target reads it, so the coverage replay
# uses the same length to show what the fuzz runs saw.
fuzz_max_len=4096
