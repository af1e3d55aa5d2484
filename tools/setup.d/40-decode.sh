in_scope test || return 0
# lc75824-decode reads captures through libsigrok's C++ binding; its -dev package builds only
# with glibmm's headers installed as well; libzip lets it look at a session's metadata first.
need_packages pkg-config libsigrokcxx-dev libglibmm-2.4-dev libzip-dev
