#!/usr/bin/env bash
# write_failures.sh ZINSH WORK_DIR: output that cannot be written is a runtime error, told
# once where it happened, and the exit status says so; nothing is lost in silence.
set -u
zinsh=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failed=0

# check NAME WANTED_STATUS STATUS WANTED_ERR_FILE ERR_FILE
check() {
  if [ "$3" != "$2" ]; then
    echo "$1: exit status $3, expected $2" >&2
    failed=1
  fi
  if ! diff -u "$4" "$5" >&2; then
    echo "$1: standard error differs" >&2
    failed=1
  fi
}

# Standard output on a full device: the print that could not be written.
"$zinsh" -c 'print 1' >/dev/full 2>err1
status=$?
printf '%s\n' "-c:1:1: error: print: standard output cannot be written: No space left on device" \
  "!! write to stream pipe on stdout failed: No space left on device" >want1
check "print to /dev/full" 3 "$status" want1 err1

# A reader that leaves early, with SIGPIPE ignored: the script stops instead of running on
# (it would print a million lines and then 'done').
(trap '' PIPE; "$zinsh" -c 'I = 0; while I < 1000000 do print I; I = I + 1 end; print "done"' \
   2>err2 | head -n 1 >out2; exit "${PIPESTATUS[0]}")
status=$?
printf '%s\n' "-c:1:29: error: print: standard output cannot be written: Broken pipe" \
  "!! write to stream pipe on stdout failed: Broken pipe" >want2
check "print to a closed pipe" 3 "$status" want2 err2
[ "$(cat out2)" = 0 ] || { echo "closed pipe: the reader got '$(cat out2)'" >&2; failed=1; }

# A file on a full device: the write whose bytes were refused is the error, told once; the
# script goes on.
"$zinsh" -c "F = openfile('/dev/full'); I = 0; while I < 3000 do write F, 'a longer line of text'; I = I + 1 end; print 'went on'" \
  >out3 2>err3
status=$?
printf '%s\n' "-c:1:53: error: write to F failed: No space left on device" \
  "!! write to text file pipe on /dev/full failed: No space left on device" >want3
check "write to /dev/full" 3 "$status" want3 err3
[ "$(cat out3)" = "went on" ] || { echo "write to /dev/full: the script did not go on" >&2; failed=1; }

# Under strict the first failed write ends the script.
"$zinsh" --strict -c "F = openfile('/dev/full'); I = 0; while I < 3000 do write F, 'a longer line of text'; I = I + 1 end; print 'went on'" \
  >out4 2>err4
status=$?
check "strict write to /dev/full" 3 "$status" want3 err4
[ ! -s out4 ] || { echo "strict write to /dev/full: the script went on" >&2; failed=1; }

# A few lines that wait in the file's buffer fail only when the shell closes the file at its
# end: the loss still shows, in the library's line and the exit status.
"$zinsh" -c "F = openfile('/dev/full'); write F, 'one line'" >out5 2>err5
status=$?
printf '%s\n' "!! write to text file pipe on /dev/full failed: No space left on device" >want5
check "last bytes to /dev/full" 3 "$status" want5 err5

[ "$failed" = 0 ] && echo "write failures: all cases passed"
exit "$failed"
