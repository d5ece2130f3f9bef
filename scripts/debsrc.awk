# Reads apt's source lists, in the one-line format (*.list) and in the
# deb822 format (*.sources), and prints a deb822 stanza of Types deb-src for
# every enabled binary entry of the distribution, with the entry's URIs,
# components and Signed-By. The distribution's entries are those whose
# suites are named after the release `codename` (bookworm,
# bookworm-updates, bookworm-security, ...), as Debian writes them;
# third-party entries are left alone, and so are suites that have deb-src
# entries already.
#
#   awk -v codename=bookworm -f debsrc.awk /etc/apt/sources.list ...
function reset() { types = uris = suites = comps = signed = ""; enabled = "yes"; last = "" }
# Registers one binary or source entry.
function add(type, uri, suite_list, comp_list, key,   n, i, s) {
  n = split(suite_list, s, /[ \t]+/)
  for (i = 1; i <= n; i++) {
    if (s[i] == "") continue
    if (type == "deb-src") { have_src[uri " " s[i]] = 1; continue }
    if (s[i] !~ ("^" codename "(-|$)")) continue
    k = ++count
    e_uri[k] = uri; e_suite[k] = s[i]; e_comp[k] = comp_list; e_key[k] = key
  }
}
function flush_stanza(   nt, t, nu, u, i, j) {
  if (types != "" && tolower(enabled) != "no") {
    nt = split(types, t, /[ \t]+/)
    nu = split(uris, u, /[ \t]+/)
    for (i = 1; i <= nt; i++)
      for (j = 1; j <= nu; j++)
        if (u[j] != "" && (t[i] == "deb" || t[i] == "deb-src"))
          add(t[i], u[j], suites, comps, signed)
  }
  reset()
}
FNR == 1 { flush_stanza(); deb822 = (FILENAME ~ /\.sources$/) }
# deb822: "Field: value", continuation lines indented, stanzas split by
# blank lines, "#" comments anywhere.
deb822 && /^[ \t]*#/ { next }
deb822 && /^[ \t]*$/ { flush_stanza(); next }
deb822 && /^[ \t]/ { if (last == "signed-by") signed = signed "\n" $0; next }
deb822 {
  field = tolower(substr($0, 1, index($0, ":") - 1))
  value = substr($0, index($0, ":") + 1)
  sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
  last = field
  if (field == "types") types = value
  else if (field == "uris") uris = value
  else if (field == "suites") suites = value
  else if (field == "components") comps = value
  else if (field == "signed-by") signed = value
  else if (field == "enabled") enabled = value
  next
}
# One-line format: deb [ options ] uri suite component...
/^[ \t]*(#|$)/ { next }
{
  type = $1; i = 2; key = ""
  if ($i ~ /^\[/) {
    opts = ""
    while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } ; i++ }
    gsub(/[\[\]]/, " ", opts)
    no = split(opts, o, /[ \t]+/)
    for (m = 1; m <= no; m++)
      if (tolower(o[m]) ~ /^signed-by=/) key = substr(o[m], 11)
  }
  uri = $i; suite = $(i + 1); comp_list = ""
  for (m = i + 2; m <= NF; m++) comp_list = comp_list (comp_list == "" ? "" : " ") $m
  add(type, uri, suite, comp_list, key)
}
END {
  flush_stanza()
  for (k = 1; k <= count; k++) {
    if ((e_uri[k] " " e_suite[k]) in have_src) continue
    print "Types: deb-src"
    print "URIs: " e_uri[k]
    print "Suites: " e_suite[k]
    print "Components: " e_comp[k]
    if (e_key[k] != "") print "Signed-By: " e_key[k]
    print ""
  }
}
