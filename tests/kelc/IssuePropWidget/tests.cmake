kelc_add_tests(kelc/IssuePropWidget GUI LIBS kelcissueprop standin)
