# Turns the page's template (IN) into a C++ string constant kPageTemplate
# (OUT), so that zarnook-atlas carries its page with it.
file(READ "${IN}" text)
file(WRITE "${OUT}.new"
  "// Made at build time from page/atlas.html; do not edit.\n"
  "const char kPageTemplate[] = R\"atlas_page(${text})atlas_page\";\n")
file(RENAME "${OUT}.new" "${OUT}")
