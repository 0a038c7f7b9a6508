#!/usr/bin/env bash
# Checks scripts/run-test-shard on ShardEndsEarly: a shard passes only when
# every test it was given ran to its end, and names the ones that did not.
#   run-test-shard-test.sh RUNNER PROGRAM
set -u
runner=$1
program=$2
failures=0

# expect NAME STATUS(pass|fail) PATTERN...: runs the runner with the rest of
# the environment given before the call and checks its status and output.
expect() {
  local name=$1 want=$2 output status pattern
  shift 2
  output=$("$runner" "$program" 2>&1)
  status=$?
  if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
    echo "FAIL $name: status $status, expected 0"; failures=$((failures + 1))
  elif [ "$want" = fail ] && [ "$status" -eq 0 ]; then
    echo "FAIL $name: passed, expected a failure"; failures=$((failures + 1))
  fi
  for pattern in "$@"; do
    if ! grep -qF -- "$pattern" <<<"$output"; then
      echo "FAIL $name: output lacks \"$pattern\""; failures=$((failures + 1))
    fi
  done
  if [ "$want" = pass ] && grep -q "not run to their end" <<<"$output"; then
    echo "FAIL $name: a complete run was reported incomplete"; failures=$((failures + 1))
  fi
  [ "$failures" -eq 0 ] || printf '%s\n' "$output" | sed 's/^/    /'
}

unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX PX_SHARD_END
expect "every test runs" pass
PX_SHARD_END=exit expect "a test calls exit(0)" fail \
  "3 of its 4 tests not run to their end, in ShardEndsEarly.EndsTheProcess:" "  ShardEndsEarly.EndsTheProcess" "  ShardEndsEarly.Third" "  ShardEndsEarly.Last"
PX_SHARD_END=abort expect "a test aborts" fail \
  "in ShardEndsEarly.EndsTheProcess:" "  ShardEndsEarly.EndsTheProcess" "  ShardEndsEarly.Third" "  ShardEndsEarly.Last"
# Dealt out over two shards (disabled tests are not dealt): the second shard
# gets EndsTheProcess and Last, the first First and Third.
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 PX_SHARD_END=exit expect "the shard of the test that ends it" fail \
  "2 of its 2 tests not run to their end, in ShardEndsEarly.EndsTheProcess:" "  ShardEndsEarly.Last"
GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0 PX_SHARD_END=exit expect "the other shard" pass

[ "$failures" -eq 0 ] && echo "run-test-shard: all cases behaved"
exit $((failures > 0))
