package ombrix.conformance;
public class MisuseTableTest {}
