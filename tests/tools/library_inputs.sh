# Sourced by the library tests: make_inputs DIR N writes N short stereo
# files into DIR/a and DIR/b (the same names in both folders, as albums
# have), and a list of them, DIR/list.txt. Uses $CORVANE (the demo's mix,
# cut into excerpts of different lengths).
make_inputs() {
  local dir=$1 count=$2 i folder
  "$CORVANE" demo "$dir/demo" --quiet >/dev/null
  mkdir -p "$dir/a" "$dir/b"
  : >"$dir/list.txt"
  for ((i = 0; i < count; i++)); do
    folder=$([ $((i % 2)) -eq 0 ] && echo a || echo b)
    "$CORVANE" process "$dir/demo/demo-mix.wav" -o "$dir/$folder/track $((i / 2)).wav" \
      --centre off --start "0.$i" --duration "0.$((3 + i % 5))" --quiet
    echo "$dir/$folder/track $((i / 2)).wav" >>"$dir/list.txt"
  done
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
