# Sourced by the Wine test scripts: the set-up of a private prefix and the
# code page it gives. WINEPREFIX and WINEARCH must be set.

# start_wine_prefix LOG: the prefix made by one whole first session that is
# allowed to end, then a persistent server and a warm-up, all streams
# redirected (into LOG) so that no helper process holds a caller's output
# open. Non-zero, with LOG shown, when Wine could not make it.
start_wine_prefix() {
  {
    wine cmd /c exit
    wineserver -w
    wineserver -p60
    wine cmd /c exit
  } </dev/null >"$1" 2>&1 || { cat "$1" >&2; return 1; }
}

# The prefix's ANSI code page, as the registry gives it.
ansi_code_page() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null 2>/dev/null |
    tr -d '\r' | awk '$1 == "ACP" { print $3 }'
}
